#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

//! The column every box collector file must have.
inline constexpr const char* CollectorBoxColumn = "箱号";

//! How a collector file was written: in the code page (GBK by default), or UTF-8 when it begins
//! with a byte-order mark. Its rewrite keeps the same form.
enum class CollectorEncoding { CodePage, Utf8WithBom };

//! A data-collector file as read: the column names of its first line and one record of values
//! per further line (blank lines skipped, short lines filled with "").
struct CollectorFile {
    CollectorEncoding encoding = CollectorEncoding::CodePage;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> records;
};

//! Error number of a collector file whose content cannot be read as the file contract says.
inline constexpr std::int32_t CollectorFormatErrorNumber = ErrorNumber::NotInExpectedFormat;

//! A line of a collector file that breaks the contract: unbalanced or stray double quotes, more
//! values than names, bytes that are no text in the file's encoding.
class CollectorFormatError : public LumoError {
  public:
    CollectorFormatError(long line, std::string problem);
    long LineNumber() const { return line_; }
    //! The operator's text, e.g. "第3行的双引号不成对".
    const std::string& Problem() const { return problem_; }

  private:
    long line_;
    std::string problem_;
};

//! Reads a collector file: a first line of names, comma-separated values that may be enclosed in
//! double quotes (a doubled quote inside stands for one; blanks before an opening quote are
//! skipped). Throws CollectorFormatError for a malformed line and LumoError 53 when the file
//! cannot be read; an empty file has no names.
CollectorFile ReadCollectorFile(const std::string& path);

//! The collected lines: one text field per file column, in file order, then "TAG" (integer);
//! one record per file record with TAG = 0.
std::shared_ptr<Recordset> CollectedLines(const CollectorFile& file);

//! A collector file's rewrite made ready: the file as found and its new content, encoded.
struct CollectorRewrite {
    std::string path;
    std::string bytes;
};

//! Makes the rewrite after OK ready without touching anything: the names of the collected
//! columns other than "tag" joined by "," (a name with a comma or a double quote in double
//! quotes, inner quotes doubled) and, for every collected line still marked Tag = 0, its values
//! in double quotes (inner quotes doubled) joined by ", "; lines end in CR LF. Throws LumoError
//! 75 when the file cannot be rewritten (its folder has gone or may not be written, the file may
//! not be read or written) and LumoError 5 when a value has no form in the file's encoding. The
//! collected lines keep their filter and position.
CollectorRewrite PrepareCollectorRewrite(const std::string& path, CollectorEncoding encoding,
                                         Recordset& collectedLines);
//! Copies the file to path + ".txt" (replacing an earlier copy; a file that has gone has no
//! copy) and writes the prepared content in its place. Throws LumoError 75.
void WriteCollectorRewrite(const CollectorRewrite& rewrite);
//! Prepares and writes the rewrite in one step.
void RewriteCollectorFile(const std::string& path, CollectorEncoding encoding,
                          Recordset& collectedLines);

}  // namespace LumoBusiness63
