/*
 * Owns one ODBC environment and connection and runs statements on them. Open must come first: it
 * registers the SQLite dialect, connects, and picks the dialect from the DBMS name unless one is
 * given. It may then reconnect with a string the dialect rewrites, and it runs the dialect's
 * set-up statements. Every statement handle comes from NewStatement, which goes through Dbc and so
 * throws once Close has run. Run builds the parameter buffers inside Patiently, so a busy database
 * repeats both binding and execution, and Prepared collects results while its statement handle
 * still exists.
 */
#include "OdbcSession.h"

#include <algorithm>

#include "OdbcParameters.h"
#include "OdbcSqlite.h"

namespace LumoBusiness63::Odbc {

// errors_ starts with the Other dialect so that failures before Open has learnt the DBMS are still
// reported. Open replaces that dialect.
Session::Session(std::string display, std::vector<std::string> secrets)
    : display_(std::move(display)), errors_(Dialect::For(OdbcDialect::Other), std::move(secrets)) {}

Session::~Session() = default;

void Session::Open(const std::string& driverManagerString, std::optional<OdbcDialect> dialect) {
    // Before connecting: an SQLite data source opens its database with the dialect in place.
    ProvideSqliteDialect();
    // ODBC requires the version attribute on the environment before a connection handle is
    // allocated from it, so this order cannot change.
    env_ = Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLSetEnvAttr(env_.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    dbc_ = Handle(SQL_HANDLE_DBC, env_.Get());
    Connect(driverManagerString);
    dbms_ = Info(SQL_DBMS_NAME);
    // An explicit dialect wins. Otherwise KindOf maps the DBMS name, which Info returns as "" when
    // the driver does not answer.
    errors_.SetDialect(Dialect::For(dialect ? *dialect : Dialect::KindOf(dbms_)));
    // A non-empty string means the dialect wants a different connection. The first one is dropped
    // and connected_ cleared, so a failing second Connect leaves the session closed.
    if (const std::string again = GetDialect().ReconnectString(driverManagerString);
        !again.empty()) {
        SQLDisconnect(dbc_.Get());
        connected_ = false;
        Connect(again);
    }
    escape_ = Info(SQL_SEARCH_PATTERN_ESCAPE);
    // Set-up runs once the dialect and escape are known. It goes through Direct, so it retries on
    // a busy database where the dialect asks for that.
    for (const std::string& statement : GetDialect().SessionSetUp()) Direct(statement);
}

void Session::Connect(const std::string& driverManagerString) {
    std::vector<SQLWCHAR> text = Wide(driverManagerString);
    const SQLRETURN rc = SQLDriverConnectW(dbc_.Get(), nullptr, text.data(), SQL_NTS, nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT);
    // The wide copy of the connection string is zeroed once the driver has seen it, so any
    // password in it does not stay in the buffer after it is freed.
    std::fill(text.begin(), text.end(), SQLWCHAR{0});
    if (!Succeeded(rc)) {
        const std::vector<Diagnostic> records = Diagnostics(SQL_HANDLE_DBC, dbc_.Get());
        // The message is built with the secrets, so it never quotes them.
        const LumoError error = MakeError(records, OdbcDialect::Other, {}, errors_.Secrets());
        // IM002 (data source not found) and IM003 (driver could not be loaded) are the standard
        // ODBC states for a setup problem. "Can't open lib" is unixODBC's text for a driver
        // library it cannot load.
        const bool missing = std::any_of(records.begin(), records.end(), [](const Diagnostic& d) {
            return d.sqlState == "IM002" || d.sqlState == "IM003" ||
                   d.message.find("Can't open lib") != std::string::npos;
        });
        throw LumoError(
            error.Number(),
            "Cannot connect through ODBC to \"" + display_ + "\": " + error.Description() +
                (missing ? " The ODBC driver or data source is not installed or not registered "
                           "(odbcinst.ini, odbc.ini)."
                         : ""));
    }
    connected_ = true;
}

void Session::Close() {
    if (!connected_) return;
    // connected_ is cleared before the teardown steps, so Dbc throws from here on even if one of
    // them fails.
    connected_ = false;
    if (inTransaction) SQLEndTran(SQL_HANDLE_DBC, dbc_.Get(), SQL_ROLLBACK);
    inTransaction = false;
    SQLDisconnect(dbc_.Get());
    // The connection handle is released before the environment it was allocated from.
    dbc_.Reset();
    env_.Reset();
}

SQLHDBC Session::Dbc() const {
    if (!connected_)
        throw LumoError(ErrorNumber::ObjectClosed,
                        "Operation is not allowed when the object is closed. (ODBC connection)");
    return dbc_.Get();
}

Handle Session::NewStatement() {
    Handle stmt(SQL_HANDLE_STMT, Dbc());
    // Drivers that cannot time out a statement say so; that is no failure.
    SQLSetStmtAttr(stmt.Get(), SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);
    return stmt;
}

// Returns "" when the call fails. The length is in bytes, so it is divided by the size of SQLWCHAR
// and capped at 511 characters, which keeps the last slot of the buffer out of the text. A
// negative length counts as 0. Example: 20 bytes with 2-byte SQLWCHAR give 10 characters.
std::string Session::Info(SQLUSMALLINT what) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfoW(Dbc(), what, buffer, sizeof buffer, &length))) return {};
    return Narrow(
        buffer,
        std::min<std::size_t>(
            static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)) / sizeof(SQLWCHAR), 511));
}

void Session::Direct(const std::string& sql) {
    Patiently([&] {
        // Each attempt gets a fresh statement handle, so a retry does not reuse the state of a
        // failed execution.
        Handle stmt = NewStatement();
        std::vector<SQLWCHAR> text = Wide(sql);
        const SQLRETURN rc = SQLExecDirectW(stmt.Get(), text.data(), SQL_NTS);
        Check(rc, SQL_HANDLE_STMT, stmt.Get(), StatementContext(sql));
    });
}

QueryResult Session::Run(const std::string& sql, const std::vector<Value>& values,
                         const std::vector<SQLSMALLINT>& hints,
                         const std::map<std::string, std::string>* declared,
                         const std::string* shown) {
    // Messages quote shown when a translated statement is run, so the user sees their own batch.
    const std::string& quoted = shown ? *shown : sql;
    return Patiently([&] {
        // The buffers are rebuilt on every attempt, so each try binds fresh copies of the values.
        std::vector<ParamBuffer> buffers(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            PutValue(buffers[i], values[i], GetDialect(), i < hints.size() ? hints[i] : 0);
        return Prepared(sql, buffers, quoted, declared);
    });
}

QueryResult Session::Prepared(const std::string& sql, std::vector<ParamBuffer>& buffers,
                              const std::string& shown,
                              const std::map<std::string, std::string>* declared) {
    Handle stmt = NewStatement();
    std::vector<SQLWCHAR> text = Wide(sql);
    Check(SQLPrepareW(stmt.Get(), text.data(), SQL_NTS), SQL_HANDLE_STMT, stmt.Get(),
          StatementContext(shown));
    BindParameters(stmt.Get(), buffers, errors_, shown);
    // SQLExecute's return code is not checked here; Collect receives it and reports any failure
    // with shown as context.
    return Reader().Collect(stmt.Get(), SQLExecute(stmt.Get()), shown, declared);
}

}  // namespace LumoBusiness63::Odbc
