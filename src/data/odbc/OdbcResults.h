#pragma once

#include <map>
#include <string>

#include "LumoBusiness63/data/Driver.h"
#include "OdbcSupport.h"

namespace LumoBusiness63::Odbc {

class Dialect;

//! Reads what executed statements return into fully read results, typed as the dialect says.
class ResultReader {
  public:
    //! Types the results as the reporter's dialect says.
    explicit ResultReader(const ErrorReporter& errors) : errors_(errors) {}

    //! The rows of the statement's current result, which has count columns. declared: the
    //! declared types, by lower-case column name, of columns that a translated statement knows
    //! and the driver does not describe.
    QueryResult Rows(SQLHSTMT stmt, SQLSMALLINT count,
                     const std::map<std::string, std::string>* declared = nullptr) const;

    //! The results of a statement executed with return code rc: the first row-returning one
    //! with the later ones following it, the count of the last statement that changed rows.
    //! SQL Server sends output parameters after all of them. text: the statement for messages.
    QueryResult Collect(SQLHSTMT stmt, SQLRETURN rc, const std::string& text,
                        const std::map<std::string, std::string>* declared = nullptr) const;

  private:
    struct Column;
    std::vector<Column> Describe(SQLHSTMT stmt, SQLSMALLINT count,
                                 const std::map<std::string, std::string>* declared) const;
    Value ReadValue(SQLHSTMT stmt, SQLUSMALLINT c, const Column& column) const;
    Value ReadText(SQLHSTMT stmt, SQLUSMALLINT c) const;
    Value ReadNarrow(SQLHSTMT stmt, SQLUSMALLINT c) const;
    Value ReadBinary(SQLHSTMT stmt, SQLUSMALLINT c) const;
    template <typename T>
    bool ReadScalar(SQLHSTMT stmt, SQLUSMALLINT c, SQLSMALLINT cType, T& out) const;

    const ErrorReporter& errors_;
};

}  // namespace LumoBusiness63::Odbc
