#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace LumoBusiness63 {

class Recordset;

//! The kinds of file the import reads, numbered as the import dialog numbers them.
enum class ImportFileKind { None = 0, Text = 1, Spreadsheet = 2, DBase = 3 };

//! The formats of a delimited text file, by their index in the dialog's format list.
enum class TextFormat { Csv = 0, Tab = 1, Delimited = 2 };

//! The kind of a file by its name: "...xls" and "...xlsx" are spreadsheets, "...dbf" dBASE
//! tables (compared without regard to case), anything else, also an empty name, delimited text.
ImportFileKind ImportKindOfPath(const std::string& path);

//! What the reader needs to know besides the file.
struct ImportSource {
    std::string path;
    ImportFileKind kind = ImportFileKind::Text;
    TextFormat format = TextFormat::Csv;
    //! The separator of TextFormat::Delimited: one character (UTF-8).
    std::string separator;
    //! The worksheet of a spreadsheet.
    std::string sheet = "Sheet1";
    //! The code page of text files and of dBASE tables that name none; empty for the configured
    //! one (CodePageName).
    std::string codePage;
};

//! Reports progress while a file is read: rows read so far, rows the file holds (0 when not yet
//! known). Called now and then, not for every row.
using ImportProgress = std::function<void(std::int64_t done, std::int64_t total)>;

//! Error numbers of the readers. A sheet that is not in the workbook is the driver's syntax
//! error (ErrorNumber::SyntaxError), as the dialog expects; a file that cannot be read is
//! ErrorNumber::BadFile.

//! Reads one import file into a read-only, static record set, not connected to any database:
//! its fields are the file's headings (the first line of a text file, the first row of the
//! sheet, the field names of a dBASE table), its records the data lines in file order.
//!
//! Column types are guessed from the first 25 data rows (whole numbers, other numbers, else
//! text), but no value is ever changed or lost by the guess: a column is numeric only when each
//! of those values reads back to exactly the text written ("001" keeps its text type), and a
//! later value that does not fit the column's type is kept as its text. Empty values are null.
class ImportReader {
  public:
    virtual ~ImportReader() = default;
    //! Throws LumoError: ErrorNumber::SyntaxError for a worksheet that is not there,
    //! ErrorNumber::BadFile for a damaged or unreadable file.
    virtual std::shared_ptr<Recordset> Read(const std::string& path,
                                            const ImportProgress& progress = {}) = 0;
};

//! A delimited text reader: CSV (comma, values in double quotes where needed), tab, or the
//! given one-character separator. Text is in codePage (empty: the configured one), except that a
//! file starting with a UTF-8 byte-order mark is UTF-8 and one with a UTF-16LE mark UTF-16LE.
std::unique_ptr<ImportReader> MakeTextReader(TextFormat format, const std::string& separator = {},
                                             const std::string& codePage = {});
//! An .xls (BIFF) reader for the named sheet. The file is parsed in a child process, so that a
//! damaged file can only end that process; its failure is a bad file.
std::unique_ptr<ImportReader> MakeXlsReader(const std::string& sheet);
//! An .xlsx (Office Open XML) reader for the named sheet: shared strings, inline strings,
//! numbers and Booleans.
std::unique_ptr<ImportReader> MakeXlsxReader(const std::string& sheet);
//! A dBASE reader: text in the table's code page (its language driver byte or the .cpg file
//! beside it) and otherwise in codePage (empty: the configured one). A table shorter than its
//! header promises is a bad file.
std::unique_ptr<ImportReader> MakeDbfReader(const std::string& codePage = {});

//! The reader for a source: by its kind, and for spreadsheets by the name (".xlsx" or ".xls").
std::unique_ptr<ImportReader> MakeImportReader(const ImportSource& source);
//! Reads a source with the reader MakeImportReader chooses.
std::shared_ptr<Recordset> ReadImportSource(const ImportSource& source,
                                            const ImportProgress& progress = {});

//! The iconv name of a dBASE language driver byte; empty when the byte names none.
std::string CodePageOfLanguageDriver(int ldid);
//! The iconv name that the content of a .cpg file stands for ("UTF-8", "936", "ANSI 1252",
//! "GBK", ...); empty when it is blank.
std::string CodePageOfCpg(const std::string& content);

}  // namespace LumoBusiness63
