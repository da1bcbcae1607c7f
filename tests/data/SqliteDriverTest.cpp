// The drivers behind Connection, Recordset and Command: queries, batch write-back, immediate
// updates, transactions, procedures and failures. Every test runs on the embedded engine and
// again through the ODBC driver on the same SQLite file (libsqliteodbc).
#include <gtest/gtest.h>

#include <chrono>

#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Transaction.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "SqliteFixture.h"

using namespace LumoBusiness63;

namespace {

// Each test gets a fresh database, and SetUp seeds it through the native SQLite connection, so the
// connection under test, embedded or ODBC, finds the rows already committed. Goods has a
// case-insensitive key. Work has no key and holds two identical B1 rows, which the delete and
// conflict tests rely on.
class Engine : public LumoTest::DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        // A fatal failure in the base SetUp (for example, the ODBC driver is not installed) leaves
        // no database to seed, and gtest does not run the test body after a fatal failure in
        // SetUp.
        if (HasFatalFailure()) return;
        Native(
            "CREATE TABLE Goods (Goods_No varchar(20) COLLATE TSQL PRIMARY KEY, "
            "Goods_Name varchar(40) COLLATE TSQL NOT NULL, Price money, Qty int, "
            "Made datetime, Active bit)");
        // Later checks rest on these seed values: G001 has Qty 5, so Twice is 10; G002's price
        // 99.5 reads back as 995 once multiplied by ten; G003 is NULL in every column but its key
        // and name.
        Native(
            "INSERT INTO Goods VALUES ('G001','衬衫',199,5,'2024-03-01 00:00:00',1),"
            "('G002','长裤',99.5,0,NULL,0),('G003','外套',NULL,NULL,NULL,NULL)");
        // A work table without a key, as hosts create them.
        Native(
            "CREATE TABLE Work (BoxNo varchar(20) COLLATE TSQL, Goods_No varchar(20) COLLATE TSQL, "
            "Quantity int)");
        // B1 appears twice with Quantity 2 each, and B2 once with 1. When one B1 row is deleted
        // and the other is set to 7, the sum becomes 7 + 1 = 8.
        Native("INSERT INTO Work VALUES ('B1','G001',2),('B1','G001',2),('B2','G002',1)");
    }

    // Builds a connection string, in each driver's own form, for a database that does not exist.
    // The ODBC form passes NoCreat=1, and the embedded form leaves out the Create=yes that
    // EmbeddedConnectionString adds, so opening it has to fail.
    std::string MissingDatabase() const {
        if (Kind() == LumoTest::DriverKind::Odbc)
            return "Driver=" + LumoTest::SqliteOdbcDriverPath() +
                   ";Database=" + (dir.Path() / "Gone.db").string() + ";NoCreat=1";
        return "Provider=SQLite;Data Source=" + dir.Path().string() + ";Initial Catalog=Gone";
    }

    // A static cursor with BatchOptimistic locking keeps every change inside the set until
    // UpdateBatch sends them together.
    std::shared_ptr<Recordset> OpenBatch(const std::string& sql) {
        auto rs = std::make_shared<Recordset>();
        rs->Open(sql, connection, CursorType::Static, LockType::BatchOptimistic);
        return rs;
    }
};

// The field metadata comes from the driver: declared types and sizes, the key flag, and the base
// table. A computed column has no base table but still has a type.
TEST_P(Engine, QueryGivesTypesSizesAndBaseTables) {
    auto rs = connection->Execute("SELECT g.*, Qty * 2 AS Twice FROM Goods g ORDER BY Goods_No");
    ASSERT_EQ(rs->RecordCount(), 3);
    auto f = rs->Fields();
    EXPECT_EQ(f["Goods_No"].Type(), DataType::VarChar);
    EXPECT_EQ(f["Goods_No"].DefinedSize(), 20);
    EXPECT_TRUE(f["Goods_No"].Definition().keyColumn);
    // The field lookup by a lower-case name finds Goods_Name, so names are matched without regard
    // to case.
    EXPECT_EQ(f["goods_name"].BaseTableName(), "Goods");
    EXPECT_EQ(f["Price"].Type(), DataType::Currency);
    EXPECT_EQ(f["Qty"].Type(), DataType::Integer);
    EXPECT_EQ(f["Made"].Type(), DataType::DBTimeStamp);
    EXPECT_EQ(f["Active"].Type(), DataType::Boolean);
    EXPECT_EQ(f["Twice"].BaseTableName(), "");
    EXPECT_EQ(f["Twice"].Type(), DataType::Integer);
    EXPECT_EQ(rs->Collect("Goods_Name").Text(), "衬衫");
    // Currency holds the amount scaled by 10000, so 1990000 is the seeded price 199.
    EXPECT_EQ(rs->Collect("Price"), Value(Currency{1990000}));
    EXPECT_EQ(rs->Collect("Made"), Value(DateTime::FromParts(2024, 3, 1)));
    EXPECT_EQ(rs->Collect("Active"), Value(true));
    EXPECT_EQ(rs->Collect("Twice"), Value(10));
    rs->MoveLast();
    // The last row in key order is G003, whose price was seeded as NULL.
    EXPECT_TRUE(rs->Collect("Price").IsNull());
    // Execute gives a read-only set.
    EXPECT_THROW(rs->Collect("Qty", 1), LumoError);
    EXPECT_EQ(rs->GetLockType(), LockType::ReadOnly);
}

TEST_P(Engine, CaseInsensitiveCollationForKeys) {
    // 'g001  ' differs from G001 in case and in trailing blanks. It still matches, through the
    // TSQL collation declared on Goods_No, on both drivers.
    auto rs = connection->Execute("SELECT Goods_Name FROM Goods WHERE Goods_No = 'g001  '");
    ASSERT_EQ(rs->RecordCount(), 1);
}

TEST_P(Engine, StatementWithoutRowsGivesAClosedSetAndTheAffectedCount) {
    std::int64_t affected = 0;
    // The update touches both B1 rows, so the affected count is 2. A statement that returns no
    // rows yields a set that is not open.
    auto rs = connection->Execute("UPDATE Work SET Quantity = Quantity + 1 WHERE BoxNo = 'B1'",
                                  &affected);
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_EQ(affected, 2);
}

TEST_P(Engine, UpdateBatchWritesInsertsChangesAndDeletesTogether) {
    auto rs = OpenBatch("SELECT * FROM Goods ORDER BY Goods_No");
    // ORDER BY Goods_No places the cursor on G001 first, and MoveNext then reaches G002.
    rs->Collect("Qty", 6);  // G001
    rs->MoveNext();
    rs->Delete();  // G002
    rs->AddNew();
    rs->Collect("Goods_No", "G004");
    // The apostrophe in this name checks that write-back quotes or binds the value; the check
    // below doubles it in the SQL literal.
    rs->Collect("Goods_Name", "O'Neil 帽子");
    rs->Collect("Price", 12.5);
    rs->Update();
    // Nothing reaches the database before UpdateBatch.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Goods"), 3);
    EXPECT_EQ(Scalar("SELECT Qty FROM Goods WHERE Goods_No='G001'"), 5);
    rs->UpdateBatch();
    EXPECT_EQ(Scalar("SELECT Qty FROM Goods WHERE Goods_No='G001'"), 6);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Goods WHERE Goods_No='G002'"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Goods WHERE Goods_Name='O''Neil 帽子' AND Price=12.5"),
              1);
    // After the write-back the set holds G001, G003 and G004: one row removed and one added, and
    // all of them Unmodified again.
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->MoveFirst();
    EXPECT_EQ(rs->Status(), RecordStatus::Unmodified);
}

// Work has no key, so a row can only be found by its values. The first B1 row has an exact twin,
// and exactly one of the two may go.
TEST_P(Engine, DeletingOneOfTwoIdenticalRowsDeletesExactlyOne) {
    auto rs = OpenBatch("SELECT * FROM Work");
    rs->Delete();
    rs->UpdateBatch();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work WHERE BoxNo='B1'"), 1);

    auto again = OpenBatch("SELECT * FROM Work WHERE BoxNo='B1'");
    again->Collect("Quantity", 7);
    again->UpdateBatch();
    EXPECT_EQ(Scalar("SELECT SUM(Quantity) FROM Work"), 8);
}

// The insert breaks NOT NULL, and the whole batch is then undone: G001 keeps Qty 5 and the row
// count stays 3. The pending changes survive, so once the name is set, a second UpdateBatch writes
// both, giving Qty 50 and 4 rows.
TEST_P(Engine, FailedUpdateBatchWritesNothingAndKeepsThePendingChanges) {
    auto rs = OpenBatch("SELECT * FROM Goods ORDER BY Goods_No");
    rs->Collect("Qty", 50);
    rs->AddNew();
    rs->Collect("Goods_No", "G009");  // Goods_Name is NOT NULL and missing
    rs->Update();
    try {
        rs->UpdateBatch();
        FAIL() << "the insert should fail";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Description().find("NOT NULL"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(Scalar("SELECT Qty FROM Goods WHERE Goods_No='G001'"), 5);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Goods"), 3);
    // The cursor still rests on the added row, and that row is still pending as New.
    EXPECT_EQ(rs->Status(), RecordStatus::New);
    // The operator mends the line and tries again.
    rs->Collect("Goods_Name", "补上");
    rs->UpdateBatch();
    EXPECT_EQ(Scalar("SELECT Qty FROM Goods WHERE Goods_No='G001'"), 50);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Goods"), 4);
}

TEST_P(Engine, ChangedUnderneathIsAConflictThatRollsBack) {
    auto rs = OpenBatch("SELECT * FROM Work WHERE BoxNo='B2'");
    rs->Collect("Quantity", 5);
    auto first = OpenBatch("SELECT * FROM Goods WHERE Goods_No='G001'");
    // Another writer moves B2's Quantity from 1 to 9 after the set has read it, so the set's
    // original values no longer locate the row.
    Native("UPDATE Work SET Quantity = 9 WHERE BoxNo='B2'");
    try {
        rs->UpdateBatch();
        FAIL();
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::RowNotLocated);
    }
    EXPECT_EQ(Scalar("SELECT Quantity FROM Work WHERE BoxNo='B2'"), 9);
    // The ConflictingRecords filter leaves visible only the row that could not be written.
    rs->SetFilter(FilterGroup::ConflictingRecords);
    EXPECT_EQ(rs->RecordCount(), 1);
}

// Two workstations read the same goods. A change to a column that the other one changed in the
// meantime is not written over it: the row is a conflict, and nothing of the batch is kept.
TEST_P(Engine, ChangeOverAnotherWritersChangeIsAConflict) {
    auto rs = OpenBatch("SELECT * FROM Goods ORDER BY Goods_No");
    // The other writer changes the same Qty column that this set is about to change. This row is
    // the conflict, and the price change to G002 is not kept either: it still reads 99.5 × 10 =
    // 995.
    Native("UPDATE Goods SET Qty = 7 WHERE Goods_No = 'G001'");
    rs->Collect("Qty", 6);
    rs->MoveNext();
    rs->Collect("Price", 100);
    try {
        rs->UpdateBatch();
        FAIL() << "the other writer's change would be lost";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::RowNotLocated);
    }
    EXPECT_EQ(Scalar("SELECT Qty FROM Goods WHERE Goods_No='G001'"), 7);
    EXPECT_EQ(Scalar("SELECT Price * 10 FROM Goods WHERE Goods_No='G002'"), 995);
    rs->SetFilter(FilterGroup::ConflictingRecords);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Collect("Goods_No").Text(), "G001");
    // The status combines flags: the row is both Modified and marked as a concurrency violation.
    EXPECT_EQ(rs->Status(), RecordStatus::Modified | RecordStatus::ConcurrencyViolation);
}

TEST_P(Engine, ChangesToDifferentColumnsOfOneRowAreNoConflict) {
    auto rs = OpenBatch("SELECT * FROM Goods WHERE Goods_No='G001'");
    // The other writer changes only Price and Made, while this set changes Qty and Goods_Name.
    // Because the columns differ, no conflict arises and both sets of changes are kept: Qty 6 +
    // Price 1 = 7.
    Native("UPDATE Goods SET Price = 1, Made = '2024-03-01' WHERE Goods_No = 'G001'");
    rs->Collect("Qty", 6);
    rs->Collect("Goods_Name", "新衬衫");
    rs->UpdateBatch();
    EXPECT_EQ(Scalar("SELECT Qty + Price FROM Goods WHERE Goods_No='G001'"), 7);
    // On the embedded engine a date the other writer kept in another text form is the same date
    // (a server compares dates as dates anyway).
    if (Kind() == LumoTest::DriverKind::Odbc) return;
    rs->Collect("Made", Value(DateTime::FromParts(2024, 4, 1)));
    rs->UpdateBatch();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Goods WHERE Made LIKE '2024-04-01%'"), 1);
}

// The batch writes inside the caller's open transaction, so the caller's rollback also undoes the
// batch's delete, and B2 is still there.
TEST_P(Engine, UpdateBatchInsideAnOpenTransactionFollowsIt) {
    connection->BeginTrans();
    auto rs = OpenBatch("SELECT * FROM Work WHERE BoxNo='B2'");
    rs->Delete();
    rs->UpdateBatch();
    connection->RollbackTrans();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work WHERE BoxNo='B2'"), 1);
}

// Inside the caller's transaction a failed batch gives back its own writes and nothing else.
TEST_P(Engine, AFailedUpdateBatchInsideATransactionUndoesOnlyItsOwnWrites) {
    connection->BeginTrans();
    // The caller's own delete comes before the batch. After the batch fails, commit keeps this
    // delete (0 B2 rows) but nothing of the batch (Qty stays 5).
    connection->Execute("DELETE FROM Work WHERE BoxNo='B2'");
    auto rs = OpenBatch("SELECT * FROM Goods ORDER BY Goods_No");
    rs->Collect("Qty", 50);
    rs->AddNew();
    rs->Collect("Goods_No", "G009");  // Goods_Name is NOT NULL and missing
    rs->Update();
    EXPECT_THROW(rs->UpdateBatch(), LumoError);
    connection->CommitTrans();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work WHERE BoxNo='B2'"), 0);
    EXPECT_EQ(Scalar("SELECT Qty FROM Goods WHERE Goods_No='G001'"), 5);
}

// With a keyset cursor and Optimistic locking, each Update and each Delete reaches the file at
// once, without UpdateBatch.
TEST_P(Engine, KeysetOptimisticWritesAtEachUpdate) {
    auto rs = std::make_shared<Recordset>();
    rs->Open("SELECT * FROM Goods WHERE Goods_No='G002'", connection, CursorType::Keyset,
             LockType::Optimistic);
    rs->Collect("Qty", 3);
    rs->Update();
    EXPECT_EQ(Scalar("SELECT Qty FROM Goods WHERE Goods_No='G002'"), 3);
    rs->Delete();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Goods WHERE Goods_No='G002'"), 0);
}

TEST_P(Engine, TransactionsCommitAndRollBack) {
    connection->BeginTrans();
    connection->Execute("DELETE FROM Work");
    connection->RollbackTrans();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work"), 3);
    connection->BeginTrans();
    connection->Execute("DELETE FROM Work WHERE BoxNo='B2'");
    connection->CommitTrans();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work"), 2);
    // Both transactions have ended, so a commit with none open throws.
    EXPECT_THROW(connection->CommitTrans(), LumoError);
}

// On the embedded engine the statements under a held read snapshot read the state of the first
// of them; through ODBC each reads its own. Inside a transaction nothing is begun or ended.
TEST_P(Engine, AReadSnapshotKeepsOneStateWhileHeldOnTheEmbeddedEngine) {
    auto count = [&] {
        return connection->Execute("SELECT COUNT(*) FROM Work")->GetValue(0).Whole();
    };
    ReadSnapshot snapshot(*connection);
    // On the embedded engine, the first read under the held snapshot fixes the state, so a row
    // inserted natively afterwards stays unseen (3). Through ODBC the next read sees it (4).
    snapshot.Hold();
    EXPECT_EQ(count(), 3);
    Native("INSERT INTO Work VALUES ('B3','G003',1)");
    EXPECT_EQ(count(), Kind() == LumoTest::DriverKind::Embedded ? 3 : 4);
    snapshot.Release();
    EXPECT_EQ(count(), 4);

    // Inside a transaction the snapshot neither begins nor ends anything. The count reflects the
    // transaction's own delete (3), and the transaction is still open after the snapshot leaves
    // scope.
    connection->BeginTrans();
    connection->Execute("DELETE FROM Work WHERE BoxNo='B3'");
    {
        ReadSnapshot inside(*connection);
        inside.Hold();
        EXPECT_EQ(count(), 3);
    }
    EXPECT_TRUE(connection->InTransaction());
    connection->RollbackTrans();
    // The rollback brings back the B3 row, so the count is 4 again.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work"), 4);
}

TEST_P(Engine, BusyDatabaseFailsAfterTheCommandTimeout) {
    auto other = Connection::Open(ConnectionString());
    // The second connection holds an open transaction with an uncommitted write. A delete on the
    // connection under test then cannot proceed until the command time-out of one second runs out.
    other->BeginTrans();
    other->Execute("DELETE FROM Work WHERE BoxNo='B2'");
    connection->CommandTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    try {
        connection->Execute("DELETE FROM Work");
        FAIL();
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::Timeout);
    }
    // The command time-out decides, not a lock time-out of the driver underneath.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Ends the other connection's transaction and its pending write.
    other->RollbackTrans();
}

TEST_P(Engine, FailuresNameTheirCause) {
    // Each case pairs a failing action with a text its error description must contain. None of the
    // descriptions may repeat the password given in a connection string.
    struct Case {
        std::function<void()> run;
        const char* cause;
    } cases[] = {
        {[&] { connection->Execute("SELECT * FROM NoSuchTable"); }, "no such table"},
        {[&] { connection->Execute("SELEC 1"); }, "SELEC 1"},
        {[&] { Connection::Open(MissingDatabase()); },
         Kind() == LumoTest::DriverKind::Odbc ? "Cannot connect" : "does not exist"},
        {[&] { Connection::Open("Provider=Nobody;Password=secret"); }, "No driver"},
    };
    // ADD_FAILURE rather than FAIL, so that an action which does not throw is reported and the
    // loop still tries the remaining cases.
    for (auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.cause;
        } catch (const LumoError& e) {
            EXPECT_NE(e.Description().find(c.cause), std::string::npos) << e.Description();
            EXPECT_EQ(e.Description().find("secret"), std::string::npos);
        }
    }
    // Once the connection is closed, any Execute fails with ObjectClosed.
    connection->Close();
    try {
        connection->Execute("SELECT 1");
        FAIL();
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::ObjectClosed);
    }
}

TEST_P(Engine, OpenSchemaListsTables) {
    auto rs = connection->OpenSchema(Schema::Tables);
    // The filter names 'goods' in lower case and still finds the Goods table.
    rs->SetFilter("TABLE_NAME = 'goods'");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Collect("TABLE_TYPE").Text(), "TABLE");
}

TEST_P(Engine, ProcedureCommandsTakeNamedParametersInAndOut) {
    if (Kind() == LumoTest::DriverKind::Odbc)
        GTEST_SKIP() << "an SQLite data source keeps no stored procedures";
    // Registers the procedure with its declared parameters. Its body counts goods whose Qty is at
    // least the input and writes the count into the output slot p[1]. With MinQty 1 only G001
    // qualifies, since G002 has Qty 0 and G003 has NULL.
    SqliteProcedures::Register(SqliteProcedure{
        "test_CountGoods",
        {Parameter{"@MinQty", DataType::Integer, ParameterDirection::Input, 4, {}},
         Parameter{"@Count", DataType::SmallInt, ParameterDirection::Output, 2, {}}},
        [](SqliteConnection& c, std::vector<Parameter>& p) {
            auto r = c.RunNative("SELECT COUNT(*) FROM Goods WHERE Qty >= ?", {p[0].value});
            p[1].value = r.rows[0][0];
            return QueryResult{};
        }});
    Command cmd;
    cmd.SetActiveConnection(connection);
    cmd.SetCommandText("test_CountGoods");
    cmd.SetCommandType(CommandType::StoredProc);
    // "@count" in lower case finds the declared "@Count", so parameter names are matched without
    // regard to case.
    cmd.Parameters()["@count"].value = 0;
    cmd.Parameters()["@MinQty"].value = 1;
    cmd.Execute();
    EXPECT_EQ(cmd.Parameters()["@Count"].value, Value(1));

    Command wrong;
    wrong.SetActiveConnection(connection);
    wrong.SetCommandText("test_CountGoods");
    wrong.SetCommandType(CommandType::StoredProc);
    // A name the procedure does not declare fails at lookup.
    EXPECT_THROW(wrong.Parameters()["@Nope"], LumoError);
    // After Refresh, appending a parameter the procedure does not declare makes Execute fail.
    wrong.Parameters().Refresh();
    wrong.Parameters().Append(
        Command::CreateParameter("@Other", DataType::Integer, ParameterDirection::Input));
    EXPECT_THROW(wrong.Execute(), LumoError);
}

TEST_P(Engine, AMissingProcedureIsNamed) {
    Command missing;
    missing.SetActiveConnection(connection);
    missing.SetCommandText("NoSuchProc");
    missing.SetCommandType(CommandType::StoredProc);
    try {
        missing.Execute();
        FAIL();
    } catch (const LumoError& e) {
        // The error description has to name the procedure that was asked for.
        EXPECT_NE(e.Description().find("NoSuchProc"), std::string::npos);
    }
}

LUMO_ON_EVERY_DRIVER(Engine);

}  // namespace
