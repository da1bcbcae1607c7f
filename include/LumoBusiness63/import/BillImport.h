#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LumoBusiness63/EntryRequests.h"
#include "LumoBusiness63/import/ImportReader.h"

namespace LumoBusiness63 {

class Recordset;
class Steps;

//! What the operator chose in the import dialog.
struct ImportChoice {
    std::string fileName;                        //!< TxtFileName
    ImportFileKind kind = ImportFileKind::Text;  //!< from the chosen file's name
    int formatIndex = 0;                         //!< CmbFormat's index; -1 when none is selected
    std::string splitChar;                       //!< TxtSplitChar
    std::string sheet = "Sheet1";                //!< TxtSheet
};

//! The dialog as an import run needs it; a test records the calls.
class ImportView {
  public:
    virtual ~ImportView() = default;
    virtual void FocusSplitChar() {}
    virtual void FocusSheet() {}
    //! Rows done of rows in all (lines read while reading, then rows merged).
    virtual void Progress(std::int64_t done, std::int64_t total) { (void)done, (void)total; }
    //! Shows the rejected rows modally, with the caption ImportText::ResultCaption.
    virtual void ShowResult(const std::shared_ptr<Recordset>& errors) = 0;
};

namespace ImportText {
inline constexpr const char* Caption = "数据导入  F2-帮助";
inline constexpr const char* FileDialogTitle = "选择文件";
inline constexpr const char* FileFilter =
    "导入文件格式(*.txt;*.csv;*.xls;*.xlsx;*.dbf)|*.txt;*.csv;*.xls;*.xlsx;*.dbf|文本文档(*.txt)|*."
    "txt|"
    "CSV文档(*.csv)|*.csv|Excel文档(*.xls;*.xlsx)|*.xls;*.xlsx|DBF文档(*.dbf)|*.dbf|所有文件(*.*)|*"
    ".*";
inline constexpr const char* Formats[3] = {"CSV分隔符", "TAB分隔符", "其它分隔符"};
inline constexpr const char* ChooseFailed = "选择文件失败,请重试!";
inline constexpr const char* NoSeparator = "请输入分隔符!";
inline constexpr const char* BadSheet = "工作表不正确,请检查!";
inline constexpr const char* BadFormat = "文件格式不正确!";
inline constexpr const char* MissingColumns = "以下必备字段没有导入";
inline constexpr const char* ImportFailed = "导入数据失败,请重试!";
inline constexpr const char* ResultCaption = "数据导入错误信息";
inline constexpr const char* ErrorColumn = "错误信息";
inline constexpr const char* RepeatedPart = "部位不能重复,请问是否继续?";
inline constexpr const char* Prompt = "提示";
inline constexpr const char* ErrorTitle = "错误";
inline constexpr const char* Question = "询问";
}  // namespace ImportText

//! The front end shared by both import windows: settings, opening the file, the error set.
namespace ImportFront {
//! The kind of a chosen path; an empty path is text.
ImportFileKind KindOfChosenPath(const std::string& path);
//! True when the third format is chosen and the separator is blank.
bool SeparatorMissing(const ImportChoice& choice);
//! The folder of the file as the settings name it: the lower-cased path without the lower-cased
//! file name (it keeps its trailing "/").
std::string FolderOfFile(const std::string& fileName);
//! Points the text data source "Text.DSN" of the application folder at the file's folder: key
//! DefaultDir of section ODBC, and DBQ too when withDbq is set.
void SetFileConfig(const std::string& fileName, bool withDbq);
//! Reads the chosen file. A worksheet that is not in the workbook shows "工作表不正确,请检查!",
//! puts the focus on the sheet box and gives null; other errors reach the caller with
//! " --> OpenFile".
std::shared_ptr<Recordset> OpenFile(const ImportChoice& choice, ImportView& view);
//! The first steps of both windows' import (steps 1 to 3 of the caller's trail): a blank
//! separator for the third format is refused (NoSeparator, the focus on its box); then the settings
//! are pointed at the file and the file is read. Null when the import cannot go on.
std::shared_ptr<Recordset> OpenChosenFile(const ImportChoice& choice, ImportView& view,
                                          bool withDbq, Steps& at);
//! A new local record set with one field per source column (same name, text of the column's
//! size, at least 50 characters) and the last field "错误信息" (text of 100).
std::shared_ptr<Recordset> CreateErrorRS(Recordset& source);
//! Adds the source's current row to the error set, values as text, with the message.
void AddErrorRow(Recordset& errors, Recordset& source, const std::string& message);
//! Adds value to [table].field unless it is there. Values are quoted; failures leave with
//! " --> InsertDict".
void InsertDict(const std::string& table, const std::string& field, const std::string& value);
std::string InsertDictSql(const std::string& table, const std::string& field,
                          const std::string& value);
}  // namespace ImportFront

//! The bill-line import (frmImportData) without its window: file rows become goods lines and
//! size-detail rows of the host's record sets. A failed import leaves the host's record sets as
//! they were; a successful one replaces all their lines.
class BillImport {
  public:
    explicit BillImport(ImportRequest request);
    ~BillImport();

    //! The import button. True when the window is to close (the import ran to its end).
    bool ImportButton(const ImportChoice& choice, ImportView& view);

    //! The help text of F2.
    static std::string HelpText();
    //! True when the source has "货号", "颜色编号", "内长" and "尺码"; otherwise shows
    //! "文件格式不正确!" and gives false.
    static bool JudgeFormat(Recordset& source);

    //! The rows of an opened and checked source into the host's record sets; rejected rows go
    //! to Errors(). Throws when the import fails (the host's record sets are then untouched).
    void Import(Recordset& source, ImportView& view);
    //! The rejected rows of the last import, null before one.
    const std::shared_ptr<Recordset>& Errors() const { return errors_; }
    const ImportRequest& Request() const { return request_; }

  private:
    struct Merge;
    struct Row;
    //! The refusal of the row by the dictionary checks; nothing when it passes.
    std::optional<std::string> JudgeInfo(Merge& m, const Row& row);
    void MergeRow(Merge& m, Recordset& source, const Row& row);

    ImportRequest request_;
    std::shared_ptr<Recordset> errors_;
};

//! The process-size import (frmImportProcSizeData) without its window: one part line per part
//! of the file with a measurement per size column; the manual number and size class go to the
//! header. A failed import leaves the host's record sets as they were.
class ProcSizeImport {
  public:
    //! sizeCount: n, the number of size columns (GetSizeCount with the posted flag).
    ProcSizeImport(ProcSizeImportRequest request, int sizeCount);
    ~ProcSizeImport();

    bool ImportButton(const ImportChoice& choice, ImportView& view);

    static std::string HelpText(int sizeCount);
    //! The required columns the source lacks, in the order of the message; sets hasError when
    //! the source has "误差".
    static std::vector<std::string> MissingColumns(Recordset& source, int sizeCount,
                                                   bool& hasError);
    //! Shows "文件格式不正确!" with the missing names and gives false when there are any.
    bool JudgeFormat(Recordset& source);
    //! The notes on differing manual numbers and size classes (shown, false), then the question
    //! on repeated parts (false for No). True when the import may go on.
    static bool CheckData(Recordset& source);

    void Import(Recordset& source, ImportView& view);
    const std::shared_ptr<Recordset>& Errors() const { return errors_; }

  private:
    std::optional<std::string> JudgeInfo(Recordset& source);

    ProcSizeImportRequest request_;
    int sizeCount_;
    bool hasError_ = false;
    std::map<std::string, bool> sizeClasses_;
    std::shared_ptr<Recordset> errors_;
};

}  // namespace LumoBusiness63
