#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Driver.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {
class Recordset;
}

namespace LumoBusiness63::ImportDetail {

//! Column types are guessed from this many data rows.
inline constexpr int GuessRows = 25;
//! More cells than this (rows times columns) are refused as a bad file.
inline constexpr long long MaxCells = 50'000'000;

//! How the raw values of a table were written: as text only (a delimited file) or with the
//! file's own types (a workbook's numbers).
enum class CellSource { Text, Typed };

//! A file's table as read: headings (may be shorter than the rows; missing ones are blank) and
//! data rows of values that are text, numbers, Booleans or null.
struct RawTable {
    std::vector<std::string> headings;
    std::vector<std::vector<Value>> rows;
};

//! The table as a query result: blank headings become F1, F2, ... by column, repeated ones get
//! a number, columns without heading and without any value are dropped, entirely empty rows too;
//! column types are guessed from the first rows without ever changing a value.
QueryResult BuildTable(RawTable&& raw, CellSource source);

//! A query result as the read-only, static, unconnected record set the readers return.
std::shared_ptr<Recordset> ReadOnlySet(QueryResult&& result, const std::string& source);

//! Throws the bad-file error.
[[noreturn]] void BadFile(const std::string& path, const std::string& why);
//! Throws the error of a worksheet that is not in the workbook.
[[noreturn]] void NoSuchSheet(const std::string& sheet);

//! Text with ASCII letters folded, for comparing sheet names.
bool SameSheetName(const std::string& a, const std::string& b);

}  // namespace LumoBusiness63::ImportDetail
