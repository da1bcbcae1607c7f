#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/odbc/OdbcConnection.h"

namespace LumoBusiness63::Odbc {

class Dialect;

//! UTF-8 to the driver manager's wide characters (UTF-16); malformed bytes become U+FFFD.
std::vector<SQLWCHAR> Wide(std::string_view text);
//! UTF-16 from the driver manager to UTF-8; unpaired surrogates become U+FFFD.
std::string Narrow(const SQLWCHAR* text, std::size_t length);

//! One diagnostic record of a handle.
struct Diagnostic {
    std::string sqlState;
    SQLINTEGER nativeError = 0;
    std::string message;
};

//! All diagnostic records of a handle, in the driver's order.
std::vector<Diagnostic> Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

//! The error for failed ODBC calls: the records' messages with their SQLSTATE and native
//! error, then the context ("[statement: ...]" or what was being done). Every text in secrets
//! is masked wherever it appears; a secret shorter than three characters cannot be told from
//! ordinary text and is left alone.
LumoError MakeError(const std::vector<Diagnostic>& records, const Dialect& dialect,
                    const std::string& context, const std::vector<std::string>& secrets = {});
//! The same with the dialect of a kind of data source.
LumoError MakeError(const std::vector<Diagnostic>& records, OdbcDialect dialect,
                    const std::string& context, const std::vector<std::string>& secrets = {});

//! An exact amount from a decimal text ("-12.3456"); beyond four decimals it is rounded.
//! nullopt for anything else.
std::optional<Currency> ParseCurrencyText(std::string_view text);

//! "[statement: ...]" for messages, long statements cut short.
std::string StatementContext(const std::string& text);

//! Turns the failed ODBC calls of one connection into LumoError: its dialect gives the error
//! numbers, and its secrets are masked.
class ErrorReporter {
  public:
    ErrorReporter(const Dialect& dialect, std::vector<std::string> secrets)
        : dialect_(&dialect), secrets_(std::move(secrets)) {}

    //! Once the data source is known.
    void SetDialect(const Dialect& dialect) { dialect_ = &dialect; }
    const Dialect& GetDialect() const { return *dialect_; }
    const std::vector<std::string>& Secrets() const { return secrets_; }

    [[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string& context) const;
    void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& context) const {
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) Fail(type, handle, context);
    }

  private:
    const Dialect* dialect_;
    std::vector<std::string> secrets_;
};

//! An ODBC handle freed when it goes out of scope.
class Handle {
  public:
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE parent);
    ~Handle();
    Handle(Handle&& other) noexcept : type_(other.type_), handle_(other.handle_) {
        other.handle_ = SQL_NULL_HANDLE;
    }
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
    void Reset();

  private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

inline bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

}  // namespace LumoBusiness63::Odbc
