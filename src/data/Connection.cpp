/*
 * Opens database connections through registered drivers and tracks transaction and savepoint state
 * over them. A connection string is split into key/value pairs. OpenWith puts the pairs to each
 * registered driver's accept test in turn and lets the first that accepts build the
 * DriverConnection; every later call reaches it through Driver(). Transaction state is one flag
 * plus a count of savepoints, so the level is 0 outside a transaction and 1 plus the open
 * savepoints inside one. InTransaction resyncs that state when the driver reports its transaction
 * has ended. Savepoints are named by level and must be released or rolled back innermost first.
 */
#include "LumoBusiness63/data/Connection.h"

#include <mutex>

#include "ForeignErrors.h"
#include "LumoBusiness63/data/Assert.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/NamedRegistry.h"

namespace LumoBusiness63 {

namespace {

// Pairs a driver's test for a connection string with the function that opens it.
struct DriverEntry {
    Connection::DriverAccepts accepts;
    Connection::DriverFactory factory;
};

// The first driver whose accept test recognises a connection string opens it; a driver
// registered later is asked first. The drivers are registered at the library's start-up.
NamedRegistry<DriverEntry>& Drivers() {
    // A function-local static, so registration from other start-up code finds it constructed
    // whatever the order of static initialisation.
    static NamedRegistry<DriverEntry> drivers;
    return drivers;
}

bool IsPasswordKey(const std::string& key) {
    // The key is trimmed and lowered before comparing, so " Pwd " and "PASSWORD" both count.
    const std::string k = ToLowerAscii(TrimBlanks(key));
    return k == "password" || k == "pwd";
}

}  // namespace

// ---- connection strings ----------------------------------------------------------------------

ConnectionStringParts::ConnectionStringParts(const std::string& text) : text_(text) {
    // Parses key=value pairs separated by semicolons. A value may be quoted with double or single
    // quotes, where a doubled quote stands for one, or wrapped in braces, which have no escape.
    // For a=1; b='x''y' ; c={p;q} the pairs are a/1, b/x'y and c/p;q.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ';')) ++i;
        if (i >= n) break;
        const std::size_t eq = text.find('=', i);
        // Text with no '=' left ends the parse, so trailing text without a key is dropped.
        if (eq == std::string::npos) break;
        std::string key = TrimBlanks(text.substr(i, eq - i));
        i = eq + 1;
        while (i < n && text[i] == ' ') ++i;
        std::string value;
        if (i < n && (text[i] == '"' || text[i] == '\'' || text[i] == '{')) {
            const char close = text[i] == '{' ? '}' : text[i];
            ++i;
            for (; i < n; ++i) {
                if (text[i] == close) {
                    // Only quote delimiters can be doubled; the first '}' always closes a braced
                    // value.
                    if (close != '}' && i + 1 < n && text[i + 1] == close) {
                        value += close;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            while (i < n && text[i] != ';') ++i;
        } else {
            // An unquoted value runs to the next semicolon and is trimmed; with no semicolon it
            // runs to the end.
            const std::size_t semi = text.find(';', i);
            value = TrimBlanks(
                text.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
            i = semi == std::string::npos ? n : semi;
        }
        // Duplicate keys are all kept in order, and Get and Has see the first of them.
        items_.emplace_back(std::move(key), std::move(value));
    }
}

std::string ConnectionStringParts::Get(const std::string& key) const {
    for (const auto& [k, v] : items_)
        if (EqualsNoCase(k, key)) return v;
    // A missing key yields an empty string, the same as a key given with no value; Has tells the
    // two apart.
    return {};
}

bool ConnectionStringParts::Has(const std::string& key) const {
    for (const auto& [k, v] : items_)
        if (EqualsNoCase(k, key)) return true;
    return false;
}

// Rebuilds the string from the parsed pairs, so quoting and spacing are not kept, and any password
// or pwd value becomes ***.
std::string ConnectionStringParts::Masked(const std::string& text) {
    std::string out;
    const ConnectionStringParts parts(text);
    for (const auto& [k, v] : parts.Items()) {
        if (!out.empty()) out += ';';
        out += k + "=" + (IsPasswordKey(k) ? std::string("***") : v);
    }
    return out;
}

// ---- Connection ------------------------------------------------------------------------------

void Connection::RegisterDriver(const std::string& name, DriverAccepts accepts,
                                DriverFactory factory) {
    Drivers().Register(name, {std::move(accepts), std::move(factory)});
}

std::shared_ptr<Connection> Connection::Open(const std::string& connectionString) {
    // If OpenWith throws, the new connection is released along with the exception.
    auto c = Create();
    c->OpenWith(connectionString);
    return c;
}

Connection::~Connection() {
    // A connection that was never opened, or was already closed, has no driver and is left alone.
    if (driver_) {
        try {
            driver_->Close();
        } catch (...) {
            // Closing on destruction must not throw.
        }
    }
}

void Connection::OpenWith(const std::string& connectionString) {
    // Opening a connection that is already open throws; close it first.
    if (driver_)
        throw LumoError(ErrorNumber::NotSupported,
                        "Operation is not allowed when the object is open.");
    const ConnectionStringParts parts(connectionString);
    for (const auto& d : Drivers().Entries()) {
        if (!d.accepts(parts)) continue;
        driver_ = AsLumoError([&] { return d.factory(parts); });
        connectionString_ = connectionString;
        // State from an earlier connection is reset only once a driver has been built. The stored
        // time-out is passed on because CommandTimeout may have been set while the connection was
        // closed.
        inTransaction_ = false;
        savepoints_ = 0;
        driver_->SetCommandTimeout(commandTimeout_);
        return;
    }
    // The message shows the connection string masked, so no password reaches the error text.
    throw LumoError(ErrorNumber::DatabaseError,
                    "No driver for the connection string \"" +
                        ConnectionStringParts::Masked(connectionString) +
                        "\": name Provider=SQLite, or Driver= / DSN= for ODBC");
}

void Connection::Close() {
    if (!driver_)
        throw LumoError(ErrorNumber::ObjectClosed,
                        "Operation is not allowed when the object is closed.");
    // The driver is moved out first, so the connection counts as closed even if the driver's Close
    // throws.
    auto driver = std::move(driver_);
    inTransaction_ = false;
    savepoints_ = 0;
    driver->Close();
}

DriverConnection& Connection::Driver() {
    if (!driver_)
        throw LumoError(ErrorNumber::ObjectClosed,
                        "Operation is not allowed when the object is closed. (connection)");
    return *driver_;
}

// options is a bit mask; Unspecified is tested apart so its own bits are never read as flags.
// StoredProc takes precedence over Table. ExecuteNoRecords discards the rows but still reports the
// count.
std::shared_ptr<Recordset> Connection::Execute(const std::string& text,
                                               std::int64_t* recordsAffected, int options) {
    DriverConnection& driver = Driver();
    QueryResult result;
    if (options != CommandOption::Unspecified && (options & CommandOption::StoredProc)) {
        std::vector<Parameter> none;
        result = driver.CallProcedure(text, none);
    } else if (options != CommandOption::Unspecified && (options & CommandOption::Table)) {
        // The table name is wrapped in square brackets, so a name containing spaces stays one
        // identifier.
        result = driver.Execute("SELECT * FROM [" + text + "]");
    } else {
        result = driver.Execute(text);
    }
    if (recordsAffected) *recordsAffected = result.recordsAffected;
    if (!result.hasRows ||
        (options != CommandOption::Unspecified && (options & CommandOption::ExecuteNoRecords)))
        return std::make_shared<Recordset>();  // closed, as for a statement without rows
    return Recordset::FromResult(std::move(result), shared_from_this(), text,
                                 CursorType::ForwardOnly, LockType::ReadOnly);
}

bool Connection::InTransaction() const {
    // The flag can fall out of step if the driver's transaction ends by itself; it and the
    // savepoint count are then cleared, even in this const method.
    if (inTransaction_ && driver_ && !driver_->TransactionOpen()) {
        inTransaction_ = false;
        savepoints_ = 0;
    }
    return inTransaction_;
}

int Connection::TransactionLevel() const {
    // Level 1 is the transaction itself; with two savepoints open the level is 3.
    return InTransaction() ? 1 + savepoints_ : 0;
}

void Connection::BeginTrans() {
    // Only one transaction at a time; nesting goes through savepoints.
    if (InTransaction())
        throw LumoError(ErrorNumber::NotSupported,
                        "A transaction is already open on this connection");
    Driver().BeginTransaction();
    inTransaction_ = true;
    savepoints_ = 0;
}

void Connection::CommitTrans() {
    if (!InTransaction())
        throw LumoError(ErrorNumber::NotSupported, "No transaction is open on this connection");
    Driver().CommitTransaction();
    // The flag is cleared only after the driver commits, so a failed commit leaves the transaction
    // open for a rollback.
    inTransaction_ = false;
    savepoints_ = 0;
}

void Connection::RollbackTrans() {
    if (!InTransaction())
        throw LumoError(ErrorNumber::NotSupported, "No transaction is open on this connection");
    // State is cleared before the driver rolls back, so a rollback that throws still leaves the
    // connection outside the transaction.
    inTransaction_ = false;
    savepoints_ = 0;
    Driver().RollbackTransaction();
}

namespace {
std::string SavepointName(int level) {
    // Level 2 is named lumo_level_2, level 3 lumo_level_3, and so on.
    return "lumo_level_" + std::to_string(level);
}
}  // namespace

// Returns the level the new savepoint opens: inside a plain transaction (level 1) the first is 2
// and the next 3. The count rises only after the driver has made the savepoint.
int Connection::BeginSavepoint() {
    const int outer = TransactionLevel();
    if (outer == 0)
        throw LumoError(ErrorNumber::NotSupported,
                        "A savepoint needs a transaction open on this connection");
    const int level = outer + 1;
    Driver().Savepoint(SavepointName(level));
    ++savepoints_;
    return level;
}

// A level above the current one means its transaction has already ended, and its writes with it,
// so this throws. A level below the current one, or level 1, fails the assertion and aborts.
void Connection::ReleaseSavepoint(int level) {
    const int current = TransactionLevel();
    if (level > current)
        throw LumoError(ErrorNumber::NotSupported,
                        "The savepoint ended with its transaction; its writes are gone");
    LUMO_ASSERT(level == current && level > 1,
                "savepoints are released innermost first (releasing level " +
                    std::to_string(level) + " of " + std::to_string(current) + ")");
    Driver().ReleaseSavepoint(SavepointName(level));
    --savepoints_;
}

void Connection::RollbackToSavepoint(int level) {
    const int current = TransactionLevel();
    // Unlike release, a level that is already gone returns quietly, because the end of its
    // transaction undid it.
    if (level > current) return;  // ended with its transaction, which undid it
    LUMO_ASSERT(level == current && level > 1,
                "savepoints are rolled back innermost first (rolling back level " +
                    std::to_string(level) + " of " + std::to_string(current) + ")");
    // The count drops before the driver calls, so a failure there still pops the level. The
    // savepoint is released after the rollback to it, so it no longer exists afterwards.
    --savepoints_;
    DriverConnection& driver = Driver();
    driver.RollbackToSavepoint(SavepointName(level));
    driver.ReleaseSavepoint(SavepointName(level));
}

bool Connection::BeginReadSnapshot() {
    // Returns whether a snapshot is now open: false if one already is, if a transaction is open,
    // or if the driver declines.
    if (inSnapshot_ || InTransaction()) return false;
    inSnapshot_ = Driver().BeginReadSnapshot();
    return inSnapshot_;
}

void Connection::EndReadSnapshot() noexcept {
    // Does nothing when no snapshot was started; after Close it only clears the flag, as there is
    // no driver.
    if (!inSnapshot_) return;
    inSnapshot_ = false;
    if (driver_) driver_->EndReadSnapshot();
}

void Connection::CommandTimeout(int seconds) {
    // Zero is accepted. The value is kept for later opens and applied at once when the connection
    // is open.
    if (seconds < 0)
        throw LumoError(ErrorNumber::InvalidArgument, "The command time-out cannot be negative");
    commandTimeout_ = seconds;
    if (driver_) driver_->SetCommandTimeout(seconds);
}

std::shared_ptr<Recordset> Connection::OpenSchema(int schema) {
    // Only the tables schema is provided; its rows come back in a static, read-only recordset.
    if (schema != Schema::Tables)
        throw LumoError(ErrorNumber::NotSupported,
                        "Schema " + std::to_string(schema) + " is not provided; only tables (20)");
    QueryResult result = Driver().Tables();
    return Recordset::FromResult(std::move(result), shared_from_this(), "OpenSchema(20)",
                                 CursorType::Static, LockType::ReadOnly);
}

}  // namespace LumoBusiness63
