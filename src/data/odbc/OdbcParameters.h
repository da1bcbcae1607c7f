#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Driver.h"
#include "OdbcSupport.h"

namespace LumoBusiness63::Odbc {

class Dialect;

//! One parameter's buffer, as SQLBindParameter takes it; it must not move while the statement
//! uses it.
struct ParamBuffer {
    SQLSMALLINT io = SQL_PARAM_INPUT;
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    std::vector<unsigned char> data;
    SQLLEN indicator = 0;
};

//! An input value in the form the dialect stores it. sqlTypeHint gives NULL a type (SQL Server
//! converts NULL of the wrong type no better than any other value); 0 for none.
void PutValue(ParamBuffer& b, const Value& v, const Dialect& dialect, SQLSMALLINT sqlTypeHint);

//! A value of a procedure parameter that comes back (output or input-output): a buffer of the
//! parameter's own type and size, holding the value sent. An output parameter sends NULL.
void PutReturning(ParamBuffer& b, const Value& value, ParameterDirection direction, DataType type,
                  SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits);

//! A buffer for a whole number that comes back (a procedure's return value).
void PutReturnValue(ParamBuffer& b);

//! Binds the buffers to the statement's markers, in order. text: the statement for messages.
void BindParameters(SQLHSTMT stmt, std::vector<ParamBuffer>& buffers, const ErrorReporter& errors,
                    const std::string& text);

//! The value a buffer holds after the statement ran; type: the parameter's type.
Value ReturnedValue(const ParamBuffer& b, DataType type);

}  // namespace LumoBusiness63::Odbc
