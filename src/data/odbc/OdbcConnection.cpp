// The ODBC connection: a session with its dialect and catalogue; binding and reading values,
// row writes, procedures and the SQLite translation each live in a file of their own.
#include "LumoBusiness63/data/odbc/OdbcConnection.h"

#include <algorithm>

#include "LumoBusiness63/data/LumoError.h"
#include "OdbcCatalogue.h"
#include "OdbcProcedures.h"
#include "OdbcRowWrites.h"
#include "OdbcSession.h"
#include "OdbcSqlite.h"

namespace LumoBusiness63 {

using namespace Odbc;

struct OdbcConnection::Impl {
    Impl(std::string display, std::vector<std::string> secrets)
        : session(std::move(display), std::move(secrets)) {}

    // Members are initialised in declaration order, so the session is fully constructed before the
    // catalogue takes a reference to it; swapping these two lines would hand the catalogue an
    // unconstructed session.
    Session session;
    Catalogue catalogue{session};
};

// ---- construction ----------------------------------------------------------------------------

std::unique_ptr<DriverConnection> OdbcConnection::Create(const ConnectionStringParts& parts) {
    // The original text is kept so it can be rewritten for the driver manager and also masked for
    // display.
    const std::string& text = parts.Text();
    std::vector<std::string> secrets;
    // Password values under either key are collected for the session, and empty values are
    // skipped; for example, "Driver=X;PWD=abc" yields the single secret "abc".
    for (const char* key : {"Password", "PWD"})
        if (const std::string value = parts.Get(key); !value.empty()) secrets.push_back(value);
    return std::make_unique<OdbcConnection>(
        DriverManagerString(text), ConnectionStringParts::Masked(text), std::move(secrets));
}

// The session opens here, so a failing Open leaves the constructor by exception and no connection
// object exists.
OdbcConnection::OdbcConnection(const std::string& driverManagerString, const std::string& display,
                               std::vector<std::string> secrets, std::optional<OdbcDialect> dialect)
    : impl_(std::make_unique<Impl>(display, std::move(secrets))) {
    impl_->session.Open(driverManagerString, dialect);
}

// Close is called here, but any exception it raises is swallowed.
OdbcConnection::~OdbcConnection() {
    try {
        Close();
    } catch (...) {
        // Closing on destruction must not throw.
    }
}

OdbcDialect OdbcConnection::Dialect() const {
    return impl_->session.GetDialect().Kind();
}

const std::string& OdbcConnection::DbmsName() const {
    return impl_->session.DbmsName();
}

void OdbcConnection::Close() {
    impl_->session.Close();
}

// ---- statements ------------------------------------------------------------------------------

QueryResult OdbcConnection::Execute(const std::string& text) {
    Session& s = impl_->session;
    Catalogue& catalogue = impl_->catalogue;
    // The cache is dropped before the batch runs, so MarkKeys below reads keys afresh for tables
    // that the batch may have created or altered.
    const bool changesSchema = Catalogue::MayChangeSchema(text);
    if (changesSchema) catalogue.Forget();
    QueryResult result;
    // Dialects that translate batches (SQLite) go through ExecuteTranslated; all others send the
    // whole text in one SQLExecDirectW call as a NUL-terminated wide string.
    if (s.GetDialect().TranslatesBatches()) {
        result = ExecuteTranslated(s, text);
    } else {
        Handle stmt = s.NewStatement();
        std::vector<SQLWCHAR> wide = Wide(text);
        result =
            s.Reader().Collect(stmt.Get(), SQLExecDirectW(stmt.Get(), wide.data(), SQL_NTS), text);
    }
    // Key marking is done only for results that carry rows.
    if (result.hasRows) catalogue.MarkKeys(result);
    return result;
}

std::vector<Parameter> OdbcConnection::DescribeProcedure(const std::string& name) {
    return Odbc::DescribeProcedure(impl_->catalogue, name);
}

QueryResult OdbcConnection::CallProcedure(const std::string& name,
                                          std::vector<Parameter>& parameters) {
    return Odbc::CallProcedure(impl_->session, impl_->catalogue, name, parameters);
}

// ---- transactions ----------------------------------------------------------------------------

void OdbcConnection::BeginTransaction() {
    Session& s = impl_->session;
    // A transaction begins by switching autocommit off; if Check throws, inTransaction stays
    // false.
    s.Check(SQLSetConnectAttr(s.Dbc(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, s.Dbc(), "(beginning a transaction)");
    s.inTransaction = true;
}

void OdbcConnection::CommitTransaction() {
    Session& s = impl_->session;
    s.Patiently([&] {
        s.Check(SQLEndTran(SQL_HANDLE_DBC, s.Dbc(), SQL_COMMIT), SQL_HANDLE_DBC, s.Dbc(),
                "(committing the transaction)");
    });
    // The flag is cleared before autocommit is restored, so a failure while restoring still leaves
    // the session outside the transaction.
    s.inTransaction = false;
    s.Check(SQLSetConnectAttr(s.Dbc(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
            SQL_HANDLE_DBC, s.Dbc(), "(after the commit)");
}

void OdbcConnection::RollbackTransaction() {
    Session& s = impl_->session;
    s.inTransaction = false;
    // The rollback's result is held while autocommit is switched back on unconditionally, and is
    // checked only afterwards, so a failed rollback still leaves autocommit on.
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, s.Dbc(), SQL_ROLLBACK);
    SQLSetConnectAttr(s.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
    s.Check(rc, SQL_HANDLE_DBC, s.Dbc(), "(rolling the transaction back)");
    // This is reached only when the rollback's Check did not throw.
    impl_->catalogue.Forget();  // tables made inside it are gone again
}

namespace {
// Only ASCII letters, digits and '_' are allowed, and the name is then quoted by the dialect; for
// example, "sp_1" becomes "[sp_1]" on SQL Server and "\"sp_1\"" elsewhere, while "a b" throws.
std::string SavepointName(const std::string& name, const Odbc::Dialect& dialect) {
    for (unsigned char ch : name)
        if (!std::isalnum(ch) && ch != '_')
            throw LumoError(ErrorNumber::InvalidArgument, "'" + name + "' is no savepoint name");
    // An empty name passes the loop above untouched, so it is rejected here.
    if (name.empty()) throw LumoError(ErrorNumber::InvalidArgument, "A savepoint needs a name");
    return dialect.QuotedName(name);
}
}  // namespace

void OdbcConnection::Savepoint(const std::string& name) {
    Session& s = impl_->session;
    s.Direct(s.GetDialect().SavepointStatement(SavepointName(name, s.GetDialect())));
}

void OdbcConnection::ReleaseSavepoint(const std::string& name) {
    Session& s = impl_->session;
    const std::string statement =
        s.GetDialect().ReleaseSavepointStatement(SavepointName(name, s.GetDialect()));
    // An empty statement means the dialect has no release step, so nothing is sent.
    if (!statement.empty()) s.Direct(statement);
}

void OdbcConnection::RollbackToSavepoint(const std::string& name) {
    Session& s = impl_->session;
    s.Direct(s.GetDialect().RollbackToSavepointStatement(SavepointName(name, s.GetDialect())));
}

// A negative count is stored as 0; for example, -5 becomes 0.
void OdbcConnection::SetCommandTimeout(int seconds) {
    // Each new statement takes it; where the dialect retries busy statements, it waits as long.
    impl_->session.timeout = std::max(seconds, 0);
}

// ---- catalogue and writes --------------------------------------------------------------------

QueryResult OdbcConnection::Tables() {
    return impl_->catalogue.Tables();
}

std::int64_t OdbcConnection::WriteRow(const RowWrite& write) {
    return Odbc::WriteRow(impl_->session, impl_->catalogue, write);
}

}  // namespace LumoBusiness63
