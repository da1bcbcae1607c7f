/*
 * Lets a test make database work fail at a chosen point. Install registers the SQLite and ODBC
 * drivers again with factories that wrap each created driver in an Injector, so only connections
 * opened after Install can be armed. Arm resets the counters and starts recording. From then on
 * each counted call is noted and numbered, and the call whose number equals the chosen one throws
 * instead of reaching the real driver. Disarm stops counting but keeps what was recorded for
 * StatementCount and Statements to read.
 */
#include "LumoBusiness63/data/FailureInjection.h"

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/odbc/OdbcConnection.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

namespace LumoBusiness63::FailureInjection {

namespace {

//! Wraps the real driver: counts what is sent and fails the chosen statement or the commit.
class Injector final : public DriverConnection {
  public:
    explicit Injector(std::unique_ptr<DriverConnection> inner) : inner_(std::move(inner)) {}

    // One-based number of the counted call that throws; 0 never matches because the count is at
    // least 1 once it has been raised.
    int failAt = 0;
    bool failCommit = false;
    bool armed = false;
    int count = 0;
    std::vector<std::string> statements;

    // Each counted call is checked first and forwarded only when it did not throw, so the failing
    // statement never reaches the real driver.
    QueryResult Execute(const std::string& text) override {
        Statement(text);
        return inner_->Execute(text);
    }
    QueryResult CallProcedure(const std::string& name,
                              std::vector<Parameter>& parameters) override {
        Statement(name);
        return inner_->CallProcedure(name, parameters);
    }
    std::vector<Parameter> DescribeProcedure(const std::string& name) override {
        Statement(name);
        return inner_->DescribeProcedure(name);
    }
    void BeginTransaction() override {
        Statement("BEGIN TRANSACTION");
        inner_->BeginTransaction();
    }
    // The commit is not counted; it fails only when armed with failCommit, and then before the
    // real commit runs.
    void CommitTransaction() override {
        if (armed && failCommit) Fail("COMMIT");
        inner_->CommitTransaction();
    }
    // Rollbacks are neither counted nor failed, so the cleanup after an injected failure still
    // reaches the driver.
    void RollbackTransaction() override { inner_->RollbackTransaction(); }
    void Savepoint(const std::string& name) override {
        Statement("SAVEPOINT " + name);
        inner_->Savepoint(name);
    }
    void ReleaseSavepoint(const std::string& name) override {
        Statement("RELEASE " + name);
        inner_->ReleaseSavepoint(name);
    }
    void RollbackToSavepoint(const std::string& name) override {
        inner_->RollbackToSavepoint(name);
    }
    void SetCommandTimeout(int seconds) override { inner_->SetCommandTimeout(seconds); }
    bool TransactionOpen() override { return inner_->TransactionOpen(); }
    bool BeginReadSnapshot() override { return inner_->BeginReadSnapshot(); }
    void EndReadSnapshot() noexcept override { inner_->EndReadSnapshot(); }
    QueryResult Tables() override {
        Statement("OpenSchema");
        return inner_->Tables();
    }
    std::int64_t WriteRow(const RowWrite& write) override {
        Statement("a row write to " + write.table);
        return inner_->WriteRow(write);
    }
    void Close() override { inner_->Close(); }

  private:
    void Statement(const std::string& what) {
        if (!armed) return;
        statements.push_back(what);
        // The call is recorded before the check, so the list ends with the statement that failed.
        // With failAt 3, the third counted call throws.
        if (++count == failAt) Fail(what);
    }
    [[noreturn]] static void Fail(const std::string& what) {
        // The text is cut to 80 characters plus "..." so that a long statement does not flood the
        // message.
        throw LumoError(
            ErrorNumber::DatabaseError,
            std::string(Text) + " at: " + (what.size() > 80 ? what.substr(0, 80) + "..." : what));
    }

    std::unique_ptr<DriverConnection> inner_;
};

// Create is the real driver's factory; the driver it makes becomes the inner connection of a new
// Injector.
template <auto Create>
std::unique_ptr<DriverConnection> Wrapped(const ConnectionStringParts& parts) {
    return std::make_unique<Injector>(Create(parts));
}

Injector& InjectorOf(Connection& connection) {
    // A connection whose driver is not an Injector was opened before Install; every public
    // function below goes through this check.
    auto* injector = dynamic_cast<Injector*>(&connection.Driver());
    if (!injector)
        throw LumoError(ErrorNumber::NotSupported,
                        "The connection was opened before the failure injection was installed");
    return *injector;
}

}  // namespace

void Install() {
    Connection::RegisterDriver("SQLite", &SqliteConnection::Accepts,
                               &Wrapped<&SqliteConnection::Create>);
    Connection::RegisterDriver("ODBC", &OdbcConnection::Accepts, &Wrapped<&OdbcConnection::Create>);
}

void Arm(Connection& connection, int failStatement, bool failCommit) {
    Injector& injector = InjectorOf(connection);
    injector.failAt = failStatement;
    injector.failCommit = failCommit;
    // Counting restarts at zero, so failStatement counts from the first call after this Arm.
    injector.count = 0;
    injector.statements.clear();
    injector.armed = true;
}

void Disarm(Connection& connection) {
    InjectorOf(connection).armed = false;
}

int StatementCount(Connection& connection) {
    return InjectorOf(connection).count;
}

// The reference points into the injector's own list, which the next Arm clears.
const std::vector<std::string>& Statements(Connection& connection) {
    return InjectorOf(connection).statements;
}

}  // namespace LumoBusiness63::FailureInjection
