#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "DemoSchema.h"

struct sqlite3;
struct sqlite3_stmt;

namespace LumoBusiness63::DemoData {

//! Quantities of the size positions S1..Sn of one row; an empty position is NULL.
using SizeRow = std::array<std::optional<int>, SizePositions>;

//! One prepared INSERT into a table, fed row by row.
class TableWriter {
  public:
    //! columns: the column list as in SQL, "Goods_No, Goods_Name, ..."; a "{SIZES}" entry
    //! stands for S1..Sn and takes one SizeRow.
    TableWriter(sqlite3* db, const std::string& table, const std::string& columns);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    template <typename... Cells>
    void Row(const Cells&... cells) {
        int position = 1;
        (Bind(position, cells), ...);
        Step();
    }

  private:
    void Bind(int& position, std::nullptr_t);
    void Bind(int& position, int value);
    void Bind(int& position, long long value);
    void Bind(int& position, double value);
    void Bind(int& position, std::string_view value);
    void Bind(int& position, const std::string& value) { Bind(position, std::string_view(value)); }
    void Bind(int& position, const char* value) { Bind(position, std::string_view(value)); }
    void Bind(int& position, const std::optional<int>& value);
    void Bind(int& position, const std::optional<std::string>& value);
    void Bind(int& position, const SizeRow& sizes);
    void Step();

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
};

}  // namespace LumoBusiness63::DemoData
