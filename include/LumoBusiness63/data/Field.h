#pragma once

#include <cstdint>
#include <string>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! The definition of one column of a record set.
struct FieldDef {
    std::string name;
    DataType type = DataType::VarChar;
    std::int64_t definedSize = 0;  //!< characters for text, bytes otherwise
    std::string baseTable;         //!< the table the column was read from ("" for expressions)
    std::string baseColumn;        //!< its name in that table
    bool keyColumn = false;        //!< part of the base table's primary key
    bool autoIncrement = false;
    bool nullable = true;
    int precision = 0;
    int numericScale = 0;
};

}  // namespace LumoBusiness63
