#pragma once

#include <string>
#include <vector>

namespace LumoTest {

//! A table as the tests write it into files: the first row is the heading row; an empty string
//! is an empty cell.
using Table = std::vector<std::vector<std::string>>;

//! Writes bytes to a file as they are.
void WriteBytes(const std::string& path, const std::string& bytes);
//! Writes the table as delimited text: values joined by the separator, each quoted (doubling
//! quotes) when quote is set, lines ended by CR LF, in the code page (an iconv name; "UTF-8"
//! writes no byte-order mark, "UTF-8-BOM" writes one).
void WriteText(const std::string& path, const Table& table, const std::string& separator,
               const std::string& codePage = "GBK", bool quote = false);

//! One sheet of a workbook written for a test. A value that starts with "=" is written as a
//! number (without the "="), everything else as text.
struct TestSheet {
    std::string name;
    Table cells;
};
//! Writes an .xls workbook with Debian's python3-xlwt; fails the test when it cannot.
void WriteXls(const std::string& path, const std::vector<TestSheet>& sheets);
//! Writes an .xlsx workbook with libxlsxwriter; with inlineStrings the text goes into the
//! cells (its constant-memory mode) instead of the shared-string table.
void WriteXlsx(const std::string& path, const std::vector<TestSheet>& sheets,
               bool inlineStrings = false);

//! A dBASE field for WriteDbf: name, type ('C', 'N' or 'D'), width, decimals.
struct DbfField {
    std::string name;
    char type = 'C';
    int width = 20;
    int decimals = 0;
};
//! Writes a dBASE table with shapelib, text in the code page that codePage names for shapelib
//! ("LDID/77" for GBK in the header, or the content of a .cpg file); names and values are UTF-8
//! here and are written in textCodePage. An empty value is a null field.
void WriteDbf(const std::string& path, const std::vector<DbfField>& fields, const Table& rows,
              const std::string& codePage, const std::string& textCodePage);

}  // namespace LumoTest
