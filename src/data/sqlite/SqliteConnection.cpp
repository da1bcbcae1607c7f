/*
 * Opens an SQLite database named by a connection string and runs text commands, procedure calls,
 * transactions and single-row writes on it. Text goes through a runner, either the installed
 * business dialect or NativeRunner, and ends in RunNative. Rows are read with SqliteFieldOf and
 * SqliteReadColumn, and expression columns get a type from the values they return. A CommandClock
 * around each command sets the deadline that the busy and progress handlers check, so lock waits
 * and long statements end as timeouts. Prepared statements, primary keys and declared column types
 * are cached, and ForgetSchema clears all three after a schema change or when the statement cache
 * fills.
 */
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ForeignErrors.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/NamedRegistry.h"
#include "bridge/TsqlFunctions.h"

namespace LumoBusiness63 {

namespace {

// Once the statement cache holds this many entries, Prepared drops all of them, along with the key
// and type caches, before adding the next one.
constexpr std::size_t StatementCacheLimit = 512;
// Virtual-machine steps between two looks at the clock.
constexpr int ProgressInterval = 4000;

// Doubles each embedded quote: a"b becomes "a""b".
std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Runs the statements of a text one after another in SQLite's own dialect.
class NativeRunner : public SqliteBatchRunner {
  public:
    QueryResult Run(SqliteConnection& connection, const std::string& text) override {
        return connection.RunNative(text);
    }
};

// Leading whitespace is skipped and case is ignored, and the keyword must be followed by the end
// or a non-alphanumeric character: "create table" matches CREATE, "CREATED" does not.
bool StartsWithKeyword(std::string_view sql, std::string_view keyword) {
    std::size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (sql.size() - i < keyword.size()) return false;
    return EqualsNoCase(sql.substr(i, keyword.size()), keyword) &&
           (sql.size() - i == keyword.size() ||
            !std::isalnum(static_cast<unsigned char>(sql[i + keyword.size()])));
}

// RunNative uses this to decide whether the schema caches must be dropped.
bool IsSchemaChange(std::string_view sql) {
    return StartsWithKeyword(sql, "CREATE") || StartsWithKeyword(sql, "DROP") ||
           StartsWithKeyword(sql, "ALTER");
}

// Counts characters rather than bytes by skipping continuation bytes, so the two bytes of "é"
// count as one.
std::size_t Utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// ---- the business dialect --------------------------------------------------------------------

namespace {
// There is one factory for the whole process. It stays empty until SetBusinessDialect is called,
// and while it is empty only Dialect=SQLite connections can be opened.
SqliteConnection::DialectFactory& BusinessDialect() {
    static SqliteConnection::DialectFactory factory;
    return factory;
}
}  // namespace

void SqliteConnection::SetBusinessDialect(DialectFactory factory) {
    BusinessDialect() = std::move(factory);
}

// ---- procedures ------------------------------------------------------------------------------

namespace {
NamedRegistry<SqliteProcedure, NameMatch::IgnoreCase>& TheProcedures() {
    static NamedRegistry<SqliteProcedure, NameMatch::IgnoreCase> procedures;
    return procedures;
}
}  // namespace

void SqliteProcedures::Register(SqliteProcedure procedure) {
    // The name is copied first because the same call moves the procedure, and the order in which
    // arguments are evaluated is unspecified.
    std::string name = procedure.name;
    TheProcedures().Register(std::move(name), std::move(procedure));
}

const SqliteProcedure* SqliteProcedures::Find(const std::string& name) {
    std::string key = TrimBlanks(name);
    // A "dbo." prefix in any case is dropped, so "DBO.GetOrders" finds "GetOrders"; the bare name
    // "dbo." is kept, and the registry ignores case.
    if (key.size() > 4 && EqualsNoCase(std::string_view(key).substr(0, 4), "dbo.")) key.erase(0, 4);
    return TheProcedures().Find(key);
}

std::vector<std::string> SqliteProcedures::Names() {
    std::vector<std::string> names = TheProcedures().Names();
    // Names are sorted without regard to case.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return ToLowerAscii(a) < ToLowerAscii(b);
    });
    return names;
}

// ---- type mapping ----------------------------------------------------------------------------

void SqliteMapDeclaredType(const std::string& declared, FieldDef& f) {
    // The text in parentheses gives size and scale: "decimal(10, 2)" gives size 10, scale 2 and
    // base name "decimal", and "(max)" gives 2147483647.
    std::string d = ToLowerAscii(TrimBlanks(declared));
    long size = 0, scale = 0;
    if (auto open = d.find('('); open != std::string::npos) {
        const std::string args = d.substr(open + 1);
        size = std::strtol(args.c_str(), nullptr, 10);
        if (auto comma = args.find(','); comma != std::string::npos)
            scale = std::strtol(args.c_str() + comma + 1, nullptr, 10);
        if (args.compare(0, 3, "max") == 0) size = 2147483647;
        d = TrimBlanks(d.substr(0, open));
    }
    auto is = [&](const char* name) { return d == name; };
    if (is("varchar") || is("character varying")) {
        f.type = DataType::VarChar;
        // A missing or zero size becomes 1 for the character types.
        f.definedSize = size > 0 ? size : 1;
    } else if (is("nvarchar")) {
        f.type = DataType::VarWChar;
        f.definedSize = size > 0 ? size : 1;
    } else if (is("char") || is("character")) {
        f.type = DataType::Char;
        f.definedSize = size > 0 ? size : 1;
    } else if (is("nchar")) {
        f.type = DataType::WChar;
        f.definedSize = size > 0 ? size : 1;
    } else if (is("text") || is("clob") || is("ntext")) {
        f.type = is("ntext") ? DataType::LongVarWChar : DataType::LongVarChar;
        f.definedSize = 2147483647;
    } else if (is("bit") || is("boolean") || is("bool")) {
        f.type = DataType::Boolean;
        f.definedSize = 2;
    } else if (is("tinyint")) {
        f.type = DataType::UnsignedTinyInt;
        f.definedSize = 1;
    } else if (is("smallint")) {
        f.type = DataType::SmallInt;
        f.definedSize = 2;
    } else if (is("int") || is("integer")) {
        f.type = DataType::Integer;
        f.definedSize = 4;
    } else if (is("bigint")) {
        f.type = DataType::BigInt;
        f.definedSize = 8;
    } else if (is("money") || is("smallmoney")) {
        f.type = DataType::Currency;
        f.definedSize = 8;
    } else if (is("decimal") || is("numeric")) {
        f.type = DataType::Numeric;
        f.definedSize = 19;
        // Without a size the precision is 18, and the scale stays 0 unless one is given.
        f.precision = static_cast<int>(size > 0 ? size : 18);
        f.numericScale = static_cast<int>(scale);
    } else if (is("real")) {
        f.type = DataType::Single;
        f.definedSize = 4;
    } else if (is("float") || is("double") || is("double precision")) {
        f.type = DataType::Double;
        f.definedSize = 8;
    } else if (is("datetime") || is("smalldatetime") || is("date") || is("timestamp") ||
               is("datetime2")) {
        f.type = DataType::DBTimeStamp;
        f.definedSize = 16;
    } else if (is("uniqueidentifier")) {
        // A GUID is handled as 36 characters of text.
        f.type = DataType::Char;
        f.definedSize = 36;
    } else {
        // Any other declared type is read as text, 255 characters long unless a size was given.
        f.type = DataType::VarChar;
        f.definedSize = size > 0 ? size : 255;
    }
}

FieldDef SqliteFieldOf(SqliteConnection& connection, sqlite3_stmt* stmt, int column) {
    FieldDef f;
    const char* name = sqlite3_column_name(stmt, column);
    f.name = name ? name : "";
    const char* declared = sqlite3_column_decltype(stmt, column);
    if (declared)
        SqliteMapDeclaredType(declared, f);
    else
        f.type = DataType::Empty;  // an expression: typed from its values
    const char* table = sqlite3_column_table_name(stmt, column);
    const char* origin = sqlite3_column_origin_name(stmt, column);
    const char* database = sqlite3_column_database_name(stmt, column);
    // Only a column that comes from a table has a table and origin name; an expression keeps the
    // FieldDef defaults for nullable, key and auto-increment.
    if (table && origin) {
        f.baseTable = table;
        f.baseColumn = origin;
        int notNull = 0, primaryKey = 0, autoInc = 0;
        // If the metadata lookup fails, the three flags keep their defaults.
        if (sqlite3_table_column_metadata(connection.Handle(), database, table, origin, nullptr,
                                          nullptr, &notNull, &primaryKey, &autoInc) == SQLITE_OK) {
            f.nullable = notNull == 0;
            f.keyColumn = primaryKey != 0;
            f.autoIncrement = autoInc != 0;
        }
    }
    return f;
}

namespace {

Value RawColumn(sqlite3_stmt* stmt, int column) {
    // Dispatches on the storage class; a blob also falls into the default branch and is read as
    // text.
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return Value::Null();
        case SQLITE_INTEGER:
            return Value(static_cast<long long>(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(stmt, column));
        default: {
            // sqlite3_column_bytes is called after sqlite3_column_text so it measures the text
            // form, which may contain zero bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            return Value(std::string(text ? text : "",
                                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
        }
    }
}

}  // namespace

// Converts the stored value toward the declared type; where that cannot be done it returns the
// value as stored instead of failing.
Value SqliteReadColumn(sqlite3_stmt* stmt, int column, const FieldDef& f) {
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL) return Value::Null();
    if (f.type == DataType::Empty) return RawColumn(stmt, column);
    if (IsTextType(f.type)) {
        // A real stored in a text column is formatted by NumberText, not by SQLite's own
        // conversion to text.
        if (storage == SQLITE_FLOAT) return Value(NumberText(sqlite3_column_double(stmt, column)));
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return Value(std::string(text ? text : "",
                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
    }
    if (IsIntegerType(f.type)) {
        if (storage == SQLITE_INTEGER)
            return Value(static_cast<long long>(sqlite3_column_int64(stmt, column)));
        // A real stored in an integer column is rounded by RoundHalfEven before it becomes a whole
        // number.
        if (storage == SQLITE_FLOAT)
            return Value(
                static_cast<long long>(RoundHalfEven(sqlite3_column_double(stmt, column))));
        return RawColumn(stmt, column);  // text stored in a number column: keep what is there
    }
    switch (f.type) {
        case DataType::Boolean:
            if (storage == SQLITE_TEXT) {
                Value raw = RawColumn(stmt, column);
                try {
                    // Text that the Value conversion understands becomes a Boolean, and text it
                    // rejects is returned unchanged.
                    return Value(raw.ToBoolean());
                } catch (const LumoError&) {
                    return raw;
                }
            }
            // Numbers are true when non-zero.
            return Value(sqlite3_column_double(stmt, column) != 0.0);
        case DataType::Currency:
            // A whole number is scaled to fixed point: 12 becomes Currency{12 * Currency::Scale}.
            if (storage == SQLITE_INTEGER)
                return Value(Currency{sqlite3_column_int64(stmt, column) * Currency::Scale});
            if (storage == SQLITE_FLOAT)
                return Value(Currency::FromDouble(sqlite3_column_double(stmt, column)));
            // Text is parsed as a number first, and text that is not one is returned as stored.
            if (auto n = ParseNumber(RawColumn(stmt, column).AsText()))
                return Value(Currency::FromDouble(*n));
            return RawColumn(stmt, column);
        case DataType::Single:
        case DataType::Double:
        case DataType::Numeric:
        case DataType::Decimal:
            if (storage == SQLITE_TEXT) {
                Value raw = RawColumn(stmt, column);
                if (auto n = ParseNumber(raw.AsText())) return Value(*n);
                return raw;
            }
            return Value(sqlite3_column_double(stmt, column));
        default:
            break;
    }
    // Dates kept as text are parsed by DateTime::Parse; numbers and unparsable text stay as
    // stored.
    if (IsDateType(f.type)) {
        if (storage == SQLITE_TEXT) {
            Value raw = RawColumn(stmt, column);
            if (auto d = DateTime::Parse(raw.AsText())) return Value(*d);
            return raw;
        }
        return RawColumn(stmt, column);
    }
    return RawColumn(stmt, column);
}

// ---- connection ------------------------------------------------------------------------------

bool SqliteConnection::Accepts(const ConnectionStringParts& parts) {
    // Provider is compared without regard to case.
    return EqualsNoCase(parts.Get("Provider"), "SQLite");
}

namespace {
bool IsFilePath(const std::string& path) {
    // An in-memory database or a "file:" URI is not treated as a file path, so write-ahead logging
    // is not switched on for it.
    return !path.empty() && path != ":memory:" && path.rfind("file:", 0) != 0;
}
}  // namespace

std::unique_ptr<DriverConnection> SqliteConnection::Create(const ConnectionStringParts& parts) {
    return AsLumoError([&] { return CreateConnection(parts); });
}

std::unique_ptr<DriverConnection> SqliteConnection::CreateConnection(
    const ConnectionStringParts& parts) {
    // The path is Data Source alone or, with Initial Catalog, the catalog plus ".db" in that
    // folder: "srv" and "Sales" give srv/Sales.db.
    const std::string source = parts.Get("Data Source");
    const std::string catalog = parts.Get("Initial Catalog");
    if (source.empty())
        throw LumoError(ErrorNumber::DatabaseError,
                        "The connection string names no Data Source (the server folder)");
    std::string path;
    if (catalog.empty()) {
        path = source;
    } else {
        std::filesystem::path p(source);
        path = (p / (catalog + ".db")).string();
    }
    const std::string create = ToLowerAscii(parts.Get("Create"));
    // Unless Create is yes, true or 1, a missing file is an error here instead of being created by
    // sqlite3_open_v2; ":memory:" is exempt.
    if (path != ":memory:" && !(create == "yes" || create == "true" || create == "1") &&
        !std::filesystem::exists(path))
        throw LumoError(ErrorNumber::DatabaseError, "Cannot open database \"" +
                                                        (catalog.empty() ? source : catalog) +
                                                        "\": the file " + path + " does not exist");
    // Dialect=SQLite, in any case, bypasses the business dialect.
    const bool native = EqualsNoCase(parts.Get("Dialect"), "SQLite");
    return std::make_unique<SqliteConnection>(path, source, catalog, native);
}

SqliteConnection::SqliteConnection(const std::string& path, std::string serverFolder,
                                   std::string catalog, bool nativeDialect)
    : path_(path), serverFolder_(std::move(serverFolder)), catalog_(std::move(catalog)) {
    // The check comes before the open, so no handle is left open when the dialect is missing.
    if (!nativeDialect && !BusinessDialect())
        throw LumoError(ErrorNumber::NotSupported, "The business dialect is not installed: open " +
                                                       path + " with Dialect=SQLite");
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may return a handle even when it fails, so its message is read and the
        // handle closed; a null handle means allocation failed.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
        throw LumoError(ErrorNumber::DatabaseError,
                        "Cannot open the database file " + path + ": " + message);
    }
    // MakeError masks these extended codes down to their primary code.
    sqlite3_extended_result_codes(db_, 1);
    // Both handlers receive this object and read the deadline that CommandClock sets.
    sqlite3_busy_handler(db_, &SqliteConnection::OnBusy, this);
    sqlite3_progress_handler(db_, ProgressInterval, &SqliteConnection::OnProgress, this);
    // The collation and functions of stored tables and views, in either dialect.
    Tsql::RegisterBusinessFunctions(db_);
    RunNative("PRAGMA foreign_keys=OFF; PRAGMA synchronous=NORMAL;");
    // With the write-ahead log, readers no longer lock the file for every statement and never wait
    // for a writer; the database folder must then be on this machine, not on a network share.
    if (IsFilePath(path)) RunNative("PRAGMA journal_mode=WAL;");
    // The factory may return no runner, and then the native one is used.
    if (!nativeDialect) runner_ = BusinessDialect()(*this);
    if (!runner_) runner_ = std::make_unique<NativeRunner>();
}

SqliteConnection::~SqliteConnection() {
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; Close only releases the statements and the handle.
    }
}

// Engine calls fetch the handle through here, so a use after Close raises ObjectClosed instead of
// passing a null handle to SQLite.
sqlite3* SqliteConnection::Handle() const {
    if (!db_)
        throw LumoError(ErrorNumber::ObjectClosed,
                        "Operation is not allowed when the object is closed. (database)");
    return db_;
}

void SqliteConnection::Close() {
    if (!db_) return;
    // Cached statements are finalized first; otherwise sqlite3_close_v2 would defer the close
    // until they were.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteConnection::Fail(const std::string& statement) const {
    throw MakeError(statement);
}

LumoError SqliteConnection::MakeError(const std::string& statement) const {
    const int code = db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE;
    std::string message = db_ ? sqlite3_errmsg(db_) : "the database is closed";
    // The low byte of an extended code is its primary code, so SQLITE_BUSY_SNAPSHOT is treated as
    // SQLITE_BUSY.
    const int primary = code & 0xFF;
    // A busy result is reported as a timeout; an interrupt counts as one only when PastDeadline
    // caused it.
    if (primary == SQLITE_BUSY || (primary == SQLITE_INTERRUPT && timedOut_))
        return LumoError(ErrorNumber::Timeout,
                         "Query timeout expired (" + message + ") [statement: " + statement + "]");
    // When Tsql::ServerNumberOf finds a nonzero number in the message, Tsql::ServerFailure builds
    // the error.
    if (const std::int32_t server = Tsql::ServerNumberOf(message))
        return Tsql::ServerFailure(server, message + " [statement: " + statement + "]");
    // Otherwise a message containing "syntax error" or "no such" gives SyntaxError, and anything
    // else gives DatabaseError.
    const bool syntax = message.find("syntax error") != std::string::npos ||
                        message.find("no such") != std::string::npos;
    return LumoError(syntax ? ErrorNumber::SyntaxError : ErrorNumber::DatabaseError,
                     message + " [statement: " + statement + "]");
}

// ---- command time-out ------------------------------------------------------------------------

SqliteConnection::CommandClock::CommandClock(SqliteConnection& connection) : c_(connection) {
    // Clocks nest: only the outermost one clears timedOut_ and sets the deadline, so a command run
    // inside another keeps the outer deadline. A time-out of 0 sets no deadline.
    if (c_.clockDepth_++ > 0) return;
    c_.timedOut_ = false;
    c_.deadline_ = c_.timeoutSeconds_ > 0 ? Clock::now() + std::chrono::seconds(c_.timeoutSeconds_)
                                          : Clock::time_point::max();
}

SqliteConnection::CommandClock::~CommandClock() {
    // The deadline is left as it is; PastDeadline ignores it once the depth is back to zero.
    --c_.clockDepth_;
}

bool SqliteConnection::PastDeadline() {
    // Nothing times out outside a command. timedOut_ records that the deadline is what stopped the
    // statement.
    if (clockDepth_ == 0 || Clock::now() < deadline_) return false;
    timedOut_ = true;
    return true;
}

void SqliteConnection::CheckCommandTime() {
    // For code between engine calls that must stop at the deadline just as statements do.
    if (PastDeadline()) throw LumoError(ErrorNumber::Timeout, "Query timeout expired");
}

int SqliteConnection::OnProgress(void* connection) {
    // Called every ProgressInterval virtual-machine steps; returning 1 makes SQLite stop the
    // statement with SQLITE_INTERRUPT.
    return static_cast<SqliteConnection*>(connection)->PastDeadline() ? 1 : 0;
}

// Waits for another connection's lock until the command's time is up, as a server waits for
// locks; outside a command the command time-out counts from the first attempt.
int SqliteConnection::OnBusy(void* connection, int attempts) {
    auto& c = *static_cast<SqliteConnection*>(connection);
    const Clock::time_point now = Clock::now();
    // SQLite passes 0 on the first call of each lock wait, so busySince_ marks when that wait
    // began.
    if (attempts == 0) c.busySince_ = now;
    Clock::time_point until = c.deadline_;
    if (c.clockDepth_ == 0)
        until = c.timeoutSeconds_ > 0 ? c.busySince_ + std::chrono::seconds(c.timeoutSeconds_)
                                      : Clock::time_point::max();
    // Returning 0 makes the statement fail with SQLITE_BUSY, which MakeError reports as a timeout.
    if (now >= until) return 0;
    // Back-off in milliseconds by attempt: the first waits 1 ms, and from the twelfth attempt on
    // each waits 100 ms.
    static constexpr int Delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const auto delay = std::chrono::milliseconds(
        Delays[std::min<std::size_t>(static_cast<std::size_t>(attempts), std::size(Delays) - 1)]);
    // The sleep is capped at the time that remains.
    std::this_thread::sleep_for(std::min<Clock::duration>(delay, until - now));
    return 1;
}

void SqliteConnection::ForgetSchema() {
    // Cached statements and the key and type caches may describe a schema that has changed, so all
    // of them are dropped together.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    keys_.clear();
    declaredTypes_.clear();
}

sqlite3_stmt* SqliteConnection::Prepared(const std::string& sql) {
    auto it = statements_.find(sql);
    // A cached statement is reset and its bindings cleared before reuse. A pointer returned here
    // is valid only until the cache is next cleared.
    if (it != statements_.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused.
    if (sqlite3_prepare_v3(Handle(), sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        Fail(sql);
    if (statements_.size() >= StatementCacheLimit) ForgetSchema();
    statements_.emplace(sql, stmt);
    return stmt;
}

void SqliteConnection::Bind(sqlite3_stmt* stmt, int index, const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::Empty:
        case Value::Kind::Null:
            sqlite3_bind_null(stmt, index);
            break;
        case Value::Kind::Boolean:
            sqlite3_bind_int(stmt, index, v.AsBoolean() ? 1 : 0);
            break;
        case Value::Kind::Integer:
            sqlite3_bind_int64(stmt, index, v.AsInteger());
            break;
        case Value::Kind::Double:
            sqlite3_bind_double(stmt, index, v.AsDouble());
            break;
        case Value::Kind::Currency: {
            const std::int64_t s = v.AsCurrency().scaled;
            // Whole amounts bind as integers and others as doubles: 12 binds as 12, and 12.5 as
            // 12.5.
            if (s % Currency::Scale == 0)
                sqlite3_bind_int64(stmt, index, s / Currency::Scale);
            else
                sqlite3_bind_double(stmt, index, v.AsCurrency().ToDouble());
            break;
        }
        case Value::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the
            // call.
            sqlite3_bind_text(stmt, index, v.AsText().data(), static_cast<int>(v.AsText().size()),
                              SQLITE_TRANSIENT);
            break;
        case Value::Kind::Date: {
            // Dates are stored as the text from DateTimeText.
            const std::string text = v.AsDate().DateTimeText();
            sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
            break;
        }
    }
}

QueryResult SqliteConnection::ReadStatement(sqlite3_stmt* stmt, const std::string& sql) {
    std::vector<FieldDef> fields;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) fields.push_back(SqliteFieldOf(*this, stmt, c));
    return ReadRows(stmt, sql, std::move(fields));
}

QueryResult SqliteConnection::ReadRows(sqlite3_stmt* stmt, const std::string& sql,
                                       std::vector<FieldDef> fields) {
    QueryResult result;
    const int columns = sqlite3_column_count(stmt);
    // A statement with columns reports that it has rows even when it returns none.
    result.hasRows = columns > 0;
    result.fields = std::move(fields);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // The error is built before sqlite3_reset, which can replace the connection's error
            // code and message.
            LumoError error = MakeError(sql);
            sqlite3_reset(stmt);
            throw error;
        }
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(SqliteReadColumn(stmt, c, result.fields[static_cast<std::size_t>(c)]));
        result.rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    // Expressions carry no declared type: take it from the values they gave.
    for (std::size_t c = 0; c < result.fields.size(); ++c) {
        FieldDef& f = result.fields[c];
        if (f.type != DataType::Empty) continue;
        bool anyText = false, anyDouble = false, anyInt = false, wide = false;
        std::size_t longest = 1;
        for (const auto& row : result.rows) {
            const Value& v = row[c];
            if (v.IsText()) {
                anyText = true;
                longest = std::max(longest, Utf8Length(v.AsText()));
            } else if (v.GetKind() == Value::Kind::Double) {
                anyDouble = true;
            } else if (v.GetKind() == Value::Kind::Integer) {
                anyInt = true;
                if (v.AsInteger() > 2147483647LL || v.AsInteger() < -2147483648LL) wide = true;
            }
        }
        // A column with any text, or with only nulls, becomes VarChar sized by its longest text in
        // characters (at least 1). Otherwise any real makes it Double, so 1 and 2.5 give Double.
        // Integers alone give Integer, or BigInt if one lies outside 32 bits, such as 3000000000.
        if (anyText || (!anyDouble && !anyInt)) {
            f.type = DataType::VarChar;
            f.definedSize = static_cast<std::int64_t>(longest);
            // Non-null values are converted so that every row matches the inferred type.
            for (auto& row : result.rows)
                if (!row[c].IsNull()) row[c] = Value(row[c].Text());
        } else if (anyDouble) {
            f.type = DataType::Double;
            f.definedSize = 8;
            for (auto& row : result.rows)
                if (!row[c].IsNull()) row[c] = Value(row[c].Number());
        } else {
            f.type = wide ? DataType::BigInt : DataType::Integer;
            f.definedSize = wide ? 8 : 4;
        }
    }
    return result;
}

QueryResult SqliteConnection::RunNative(const std::string& sql,
                                        const std::vector<Value>& parameters) {
    QueryResult result;
    const char* tail = sql.c_str();
    const char* end = sql.c_str() + sql.size();
    bool first = true;
    bool schemaChanged = false;
    while (tail < end) {
        const char* next = nullptr;
        sqlite3_stmt* raw = nullptr;
        // Statements are prepared one at a time from the remaining text, and next points just past
        // the one prepared. A statement that fails to prepare is reported with all the text that
        // remains.
        if (sqlite3_prepare_v2(Handle(), tail, static_cast<int>(end - tail), &raw, &next) !=
            SQLITE_OK)
            Fail(std::string(tail, end));
        // The unique_ptr finalizes the statement even when a later step throws.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
        const std::string text(tail, next);
        tail = next;
        // For blank text or a comment alone, SQLite gives back no statement.
        if (!stmt) continue;  // blank or comment only
        if (first) {
            // Parameters bind only to the first statement, numbered from 1.
            for (std::size_t i = 0; i < parameters.size(); ++i)
                Bind(stmt.get(), static_cast<int>(i + 1), parameters[i]);
            first = false;
        }
        if (IsSchemaChange(text)) schemaChanged = true;
        // Only the first statement with columns fills the result, and it carries over the affected
        // count so far. Later statements with columns run, and their rows are dropped.
        if (sqlite3_column_count(stmt.get()) > 0 && !result.hasRows) {
            QueryResult rows = ReadStatement(stmt.get(), text);
            rows.recordsAffected = result.recordsAffected;
            result = std::move(rows);
            continue;
        }
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) Fail(text);
        // Each statement that writes replaces the count, so the count of the last writing
        // statement is kept.
        if (!sqlite3_stmt_readonly(stmt.get()))
            result.recordsAffected = sqlite3_changes64(Handle());
    }
    // The caches are dropped after a CREATE, DROP or ALTER; a failing statement throws before this
    // point.
    if (schemaChanged) ForgetSchema();
    return result;
}

QueryResult SqliteConnection::Execute(const std::string& text) {
    // The clock covers the whole command, including any clocked calls the runner makes.
    CommandClock clock(*this);
    return AsLumoError([&] { return runner_->Run(*this, text); });
}

// ---- procedures ------------------------------------------------------------------------------

QueryResult SqliteConnection::CallProcedure(const std::string& name,
                                            std::vector<Parameter>& parameters) {
    CommandClock clock(*this);
    return AsLumoError([&] { return Call(name, parameters); });
}

QueryResult SqliteConnection::Call(const std::string& name, std::vector<Parameter>& parameters) {
    const SqliteProcedure* proc = SqliteProcedures::Find(name);
    std::optional<SqliteProcedure> defined;
    // A procedure that the runner defines is held in the local optional, so proc stays valid
    // through the call.
    if (!proc && (defined = runner_->DefinedProcedure(*this, name))) proc = &*defined;
    if (!proc)
        throw LumoError(ErrorNumber::SyntaxError,
                        "Could not find stored procedure '" + name + "'.");
    // The call works on a copy of the declared parameters. Each given parameter is matched by name
    // without regard to case, and an unknown name is an error.
    std::vector<Parameter> call = proc->parameters;
    for (const Parameter& given : parameters) {
        auto it = std::find_if(call.begin(), call.end(), [&](const Parameter& p) {
            return EqualsNoCase(p.name, given.name);
        });
        if (it == call.end())
            throw LumoError(ErrorNumber::SyntaxError,
                            given.name + " is not a parameter for procedure " + proc->name + ".");
        // An output-only parameter keeps its declared value, and the value given for it is not
        // passed in.
        if (it->direction != ParameterDirection::Output) it->value = given.value;
    }
    QueryResult result = proc->body(*this, call);
    // After the body runs, output and input-output values are copied back into the caller's list
    // by name.
    for (Parameter& given : parameters)
        for (const Parameter& p : call)
            if (EqualsNoCase(p.name, given.name) && p.direction != ParameterDirection::Input)
                given.value = p.value;
    return result;
}

std::vector<Parameter> SqliteConnection::DescribeProcedure(const std::string& name) {
    const SqliteProcedure* proc = SqliteProcedures::Find(name);
    std::optional<SqliteProcedure> defined;
    if (!proc && (defined = runner_->DefinedProcedure(*this, name))) proc = &*defined;
    if (!proc)
        throw LumoError(ErrorNumber::SyntaxError,
                        "Could not find stored procedure '" + name + "'.");
    // Finds the procedure the same way Call does, without running it.
    return proc->parameters;
}

// ---- transactions ----------------------------------------------------------------------------

// A transaction here is begun to write: it takes the write lock at once, waiting for it up to
// the command time-out, instead of failing later when a read has to become a write.
void SqliteConnection::BeginTransaction() {
    CommandClock clock(*this);
    RunNative("BEGIN IMMEDIATE");
}
void SqliteConnection::CommitTransaction() {
    CommandClock clock(*this);
    RunNative("COMMIT");
}
bool SqliteConnection::TransactionOpen() {
    // SQLite is in autocommit mode outside a transaction, so autocommit off means a transaction is
    // open.
    return db_ && !sqlite3_get_autocommit(db_);
}
// A deferred transaction that only reads: its first statement takes the read snapshot, the
// later ones read in it without locking anything anew. Nothing is begun inside a transaction.
bool SqliteConnection::BeginReadSnapshot() {
    // Returns false inside an open transaction, which tells the caller not to end it.
    if (!db_ || !sqlite3_get_autocommit(db_)) return false;
    sqlite3_stmt* begin = Prepared("BEGIN DEFERRED");
    const int rc = sqlite3_step(begin);
    // The cached statement is reset at once so it can be reused.
    sqlite3_reset(begin);
    if (rc != SQLITE_DONE) Fail("BEGIN DEFERRED");
    return true;
}
void SqliteConnection::EndReadSnapshot() noexcept {
    if (!db_ || sqlite3_get_autocommit(db_)) return;  // the engine has ended it already
    try {
        sqlite3_stmt* commit = Prepared("COMMIT");
        const int rc = sqlite3_step(commit);
        sqlite3_reset(commit);
        if (rc == SQLITE_DONE) return;
    } catch (const LumoError&) {
    }
    // If COMMIT fails or throws, the snapshot is rolled back and the result ignored.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}
void SqliteConnection::RollbackTransaction() {
    if (sqlite3_get_autocommit(Handle())) return;  // already rolled back by the engine
    RunNative("ROLLBACK");
}
void SqliteConnection::Savepoint(const std::string& name) {
    // Names are quoted, so any text can name a savepoint.
    RunNative("SAVEPOINT " + QuoteIdentifier(name));
}
void SqliteConnection::ReleaseSavepoint(const std::string& name) {
    RunNative("RELEASE " + QuoteIdentifier(name));
}
void SqliteConnection::RollbackToSavepoint(const std::string& name) {
    RunNative("ROLLBACK TO " + QuoteIdentifier(name));
}

void SqliteConnection::SetCommandTimeout(int seconds) {
    // A negative time-out becomes 0, which means no deadline.
    timeoutSeconds_ = std::max(seconds, 0);
}

QueryResult SqliteConnection::Tables() {
    // Internal sqlite_ tables are left out (the backslash escapes the underscore for LIKE).
    // Temporary tables are listed as GLOBAL TEMPORARY, and all rows are ordered by name.
    return RunNative(
        "SELECT NULL AS TABLE_CATALOG, NULL AS TABLE_SCHEMA, name AS TABLE_NAME, "
        "CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END AS TABLE_TYPE "
        "FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE "
        "'\\' "
        "UNION ALL SELECT NULL, NULL, name, 'GLOBAL TEMPORARY' FROM sqlite_temp_master "
        "WHERE type = 'table' ORDER BY 3");
}

const std::vector<std::string>& SqliteConnection::PrimaryKey(const std::string& table) {
    // Keys are cached by lowercased table name until ForgetSchema, and the returned reference
    // points into that cache.
    const std::string key = ToLowerAscii(table);
    auto it = keys_.find(key);
    if (it != keys_.end()) return it->second;
    std::vector<std::pair<int, std::string>> cols;
    QueryResult info =
        RunNative("SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0", {Value(table)});
    // pk is the column's position in the key, so sorting the pairs puts a composite key in
    // declared order; a table without a key gives an empty list.
    for (auto& row : info.rows) cols.emplace_back(static_cast<int>(row[1].Whole()), row[0].Text());
    std::sort(cols.begin(), cols.end());
    std::vector<std::string> names;
    for (auto& c : cols) names.push_back(c.second);
    return keys_[key] = std::move(names);
}

const std::unordered_map<std::string, std::string>& SqliteConnection::DeclaredTypes(
    const std::string& table) {
    const std::string key = ToLowerAscii(table);
    auto it = declaredTypes_.find(key);
    if (it != declaredTypes_.end()) return it->second;
    std::unordered_map<std::string, std::string> types;
    // Maps each lowercased column name to its declared type text.
    for (auto& row : RunNative("SELECT name, type FROM pragma_table_info(?)", {Value(table)}).rows)
        types[ToLowerAscii(row[0].Text())] = row[1].Text();
    return declaredTypes_[key] = std::move(types);
}

std::int64_t SqliteConnection::WriteRow(const RowWrite& w) {
    CommandClock clock(*this);
    std::string sql;
    std::vector<Value> values;
    std::string where;
    // Values are written, and looked for, in the form their column keeps.
    const auto& declared = DeclaredTypes(w.table);
    auto stored = [&](const std::string& column, const Value& v) {
        auto it = declared.find(ToLowerAscii(column));
        return it == declared.end() ? v : Tsql::StoreValue(it->second, v);
    };
    // IS treats NULL as equal to NULL, so a null value finds a null column. A date is compared
    // through julianday on both sides, so different text forms of the same instant match.
    for (std::size_t i = 0; i < w.whereColumns.size(); ++i) {
        // A date compares as the instant it is; a value the column could not hold is looked for
        // as it is.
        Value original = w.whereValues[i];
        // If Tsql::StoreValue cannot convert the value, it is looked for as given.
        try {
            original = stored(w.whereColumns[i], original);
        } catch (const LumoError&) {
        }
        where += (i ? " AND " : "") +
                 (w.whereValues[i].IsDate()
                      ? "julianday(" + QuoteIdentifier(w.whereColumns[i]) + ") IS julianday(?)"
                      : QuoteIdentifier(w.whereColumns[i]) + " IS ?");
        values.push_back(std::move(original));
    }
    std::vector<Value> written;
    for (std::size_t i = 0; i < w.columns.size(); ++i)
        written.push_back(stored(w.columns[i], w.values[i]));
    const std::string table = QuoteIdentifier(w.table);
    // Without a key the row is found by all its values; rowid keeps it to exactly one row.
    const std::string target =
        w.byKey ? where : "rowid = (SELECT rowid FROM " + table + " WHERE " + where + " LIMIT 1)";
    std::vector<Value> binds;
    switch (w.kind) {
        case RowWrite::Kind::Insert: {
            if (w.columns.empty()) {
                // With no columns, every column takes its default value.
                sql = "INSERT INTO " + table + " DEFAULT VALUES";
                break;
            }
            std::string cols, marks;
            for (std::size_t i = 0; i < w.columns.size(); ++i) {
                cols += (i ? "," : "") + QuoteIdentifier(w.columns[i]);
                marks += i ? ",?" : "?";
            }
            sql = "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
            binds = written;
            break;
        }
        case RowWrite::Kind::Update: {
            std::string sets;
            for (std::size_t i = 0; i < w.columns.size(); ++i)
                sets += (i ? "," : "") + QuoteIdentifier(w.columns[i]) + "=?";
            sql = "UPDATE " + table + " SET " + sets + " WHERE " + target;
            // The new values bind first and the where values after them, matching the order of the
            // ? marks.
            binds = written;
            binds.insert(binds.end(), values.begin(), values.end());
            break;
        }
        case RowWrite::Kind::Delete:
            sql = "DELETE FROM " + table + " WHERE " + target;
            binds = values;
            break;
    }
    // The statement is cached, so later writes of the same shape reuse it.
    sqlite3_stmt* stmt = Prepared(sql);
    for (std::size_t i = 0; i < binds.size(); ++i) Bind(stmt, static_cast<int>(i + 1), binds[i]);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        LumoError error = MakeError(sql);
        sqlite3_reset(stmt);
        throw error;
    }
    sqlite3_reset(stmt);
    // Without a key the rowid subquery limits the write to one row, so the count is 0 or 1.
    return sqlite3_changes64(Handle());
}

}  // namespace LumoBusiness63
