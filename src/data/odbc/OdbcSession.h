#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LumoBusiness63/data/Driver.h"
#include "OdbcDialects.h"
#include "OdbcResults.h"
#include "OdbcSupport.h"

namespace LumoBusiness63::Odbc {

struct ParamBuffer;

//! One connection's handles and what every statement on it needs: the dialect, the command
//! time-out and the errors that never show a secret.
class Session {
  public:
    //! display: what messages show of the connection string; secrets: texts never shown.
    Session(std::string display, std::vector<std::string> secrets);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    //! Connects; the dialect is the one given, else the one the DBMS name says.
    void Open(const std::string& driverManagerString, std::optional<OdbcDialect> dialect);
    //! Rolls back what is open and disconnects; nothing when closed.
    void Close();

    const Dialect& GetDialect() const { return errors_.GetDialect(); }
    const std::string& DbmsName() const { return dbms_; }
    //! The escape of search patterns in catalogue functions; "" when the driver has none.
    const std::string& PatternEscape() const { return escape_; }

    //! The connection handle; throws LumoError when closed.
    SQLHDBC Dbc() const;
    //! A statement with the command time-out set.
    Handle NewStatement();

    void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& context) const {
        errors_.Check(rc, type, handle, context);
    }
    ResultReader Reader() const { return ResultReader(errors_); }

    //! Runs work, and again while it finds the database busy where the dialect asks for it, until
    //! the command time-out has passed. A statement that met a busy database changed nothing,
    //! so trying it again is safe.
    template <typename Work>
    auto Patiently(Work&& work) -> decltype(work()) {
        if (!GetDialect().RetriesWhenBusy()) return work();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
        for (;;) {
            try {
                return work();
            } catch (const LumoError& e) {
                if (e.Number() != ErrorNumber::Timeout ||
                    (timeout > 0 && std::chrono::steady_clock::now() >= deadline))
                    throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    //! Runs a statement without parameters or results.
    void Direct(const std::string& sql);
    //! Prepares and runs a statement with parameter values. hints: SQL types that give NULL
    //! values a type, by position; declared: see ResultReader; shown: the statement that
    //! messages quote, when it is not sql itself (a translated one).
    QueryResult Run(const std::string& sql, const std::vector<Value>& values,
                    const std::vector<SQLSMALLINT>& hints = {},
                    const std::map<std::string, std::string>* declared = nullptr,
                    const std::string* shown = nullptr);

    //! Prepares sql, binds the buffers and collects what it returns; shown: the statement that
    //! messages quote. The statement is gone when it returns, so output buffers are filled.
    QueryResult Prepared(const std::string& sql, std::vector<ParamBuffer>& buffers,
                         const std::string& shown,
                         const std::map<std::string, std::string>* declared = nullptr);

    int timeout = 30;
    bool inTransaction = false;

  private:
    void Connect(const std::string& driverManagerString);
    std::string Info(SQLUSMALLINT what);

    Handle env_;
    Handle dbc_;
    bool connected_ = false;
    std::string dbms_;
    std::string display_;
    std::string escape_;
    ErrorReporter errors_;
};

}  // namespace LumoBusiness63::Odbc
