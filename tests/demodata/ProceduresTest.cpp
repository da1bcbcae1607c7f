// The business database's procedures, called as the library calls them: commands with named
// parameters on the session connection of a demo database.
#include "DemoFixture.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

using namespace LumoBusiness63;

namespace {

// Runs stored procedures of the business database as Procedure commands on the fixture's session
// connection, setting named parameters and reading output parameters back, while checking data
// through the native connection. Each helper wraps one procedure: GetSizeCount and
// p_GetGoodsSizeCount return @SizeCount, and p_SetAndGet_Options reads or writes one option
// depending on @IsSet. Run sets a single parameter and raises the command timeout first.
// SessionNative reaches the session connection's SQLite driver directly, which lets TableExists
// see temporary tables made there. SizeColumnsOf and SizeTables read the schema and the
// SizeColTable list for the size column tests.
class ProceduresTest : public LumoTest::DemoDatabaseTest {
  protected:
    Value SizeCount(int posted) {
        auto command = Procedure("GetSizeCount");
        // @SizeCount is given 0 before the call and read back from the same parameter afterwards,
        // once the procedure has written its result.
        command->Parameters()["@SizeCount"].value = 0;
        command->Parameters()["@Posted"].value = posted;
        command->Execute();
        return command->Parameters()["@SizeCount"].value;
    }

    Value GoodsSizeCount(const std::string& goods, const std::string& table) {
        auto command = Procedure("p_GetGoodsSizeCount");
        command->Parameters()["@Goods_No"].value = goods;
        command->Parameters()["@GoodsTable"].value = table;
        command->Execute();
        // @SizeCount is not set here; it is only read back after the call.
        return command->Parameters()["@SizeCount"].value;
    }

    Value Option(const std::string& name) {
        auto command = Procedure("p_SetAndGet_Options");
        // With @IsSet 0 the option is read: @Data goes in empty and comes back holding the stored
        // value, or null for an unknown name.
        command->Parameters()["@IsSet"].value = 0;
        command->Parameters()["@Name"].value = name;
        command->Parameters()["@Data"].value = "";
        command->Execute();
        return command->Parameters()["@Data"].value;
    }

    void SetOption(const std::string& name, const std::string& data) {
        auto command = Procedure("p_SetAndGet_Options");
        // With @IsSet 1, @Data is stored under @Name. The options test finds a single row
        // afterwards, so an existing option is updated in place.
        command->Parameters()["@IsSet"].value = 1;
        command->Parameters()["@Name"].value = name;
        command->Parameters()["@Data"].value = data;
        command->Execute();
    }

    void Run(const std::string& procedure, const std::string& parameter, const std::string& value) {
        connection->CommandTimeout(3000);  // as the upgrade runs them
        auto command = Procedure(procedure);
        command->Parameters()[parameter].value = value;
        command->Execute();
    }

    //! The session connection in SQLite's own dialect (temporary tables are per connection).
    QueryResult SessionNative(const std::string& sql) {
        // dynamic_cast to a reference throws std::bad_cast when the session driver is not a
        // SqliteConnection.
        return dynamic_cast<SqliteConnection&>(connection->Driver()).RunNative(sql);
    }

    bool TableExists(const std::string& name) {
        // Counts the name in both the main and the temporary schema. ORDER BY 1 DESC puts the
        // larger count first, so the first cell is positive when either schema holds the table.
        return SessionNative("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + name +
                             "' UNION ALL SELECT COUNT(*) FROM sqlite_temp_master WHERE name = '" +
                             name + "' ORDER BY 1 DESC")
                   .rows.front()
                   .front()
                   .Whole() > 0;
    }

    //! Size columns of a table, as "S1,S2,...".
    std::string SizeColumnsOf(const std::string& table) {
        // GLOB 'S[0-9]*' keeps names made of S followed by a digit, such as S1 or S11. When no
        // such column exists, group_concat gives NULL, which the drop test expects to read as "".
        auto rs = native->Execute("SELECT group_concat(name) FROM pragma_table_info('" + table +
                                  "') WHERE name GLOB 'S[0-9]*'");
        return rs->GetValue(0).Text();
    }

    std::vector<std::string> SizeTables() {
        std::vector<std::string> tables;
        // Collects every TableName listed in SizeColTable; these are the tables whose size columns
        // p_AlterSizeCol changes in the tests below.
        for (auto rs = native->Execute("SELECT TableName FROM SizeColTable"); !rs->Eof();
             rs->MoveNext())
            tables.push_back(rs->GetValue(0).Text());
        return tables;
    }
};

TEST_F(ProceduresTest, GetSizeCountIsTheHighestPositionOfThePostedSizes) {
    // The ten posted sizes reach column S10.
    EXPECT_EQ(SizeCount(1).Whole(), 10);
    // A size entered but not yet given its column counts only when unposted rows are asked for.
    native->Execute(
        "INSERT INTO DictSize (Size_Class, Size, FieldName, DisplayIndex, Posted) "
        "VALUES ('C', '38', 'S12', 11, 0)");
    // The new unposted size sits in S12 with DisplayIndex 11. The posted-only count stays 10,
    // while counting unposted rows too gives 12, so the result follows the number in FieldName,
    // not DisplayIndex.
    EXPECT_EQ(SizeCount(1).Whole(), 10);
    EXPECT_EQ(SizeCount(0).Whole(), 12);
    native->Execute("DELETE FROM DictSize");
    // With DictSize emptied, the count is 0.
    EXPECT_EQ(SizeCount(1).Whole(), 0);
}

TEST_F(ProceduresTest, GoodsSizeCountCoversTheGoodsItemsSizeClass) {
    struct Case {
        const char* goods;
        const char* table;
        int expected;
    };
    // GoodsList holds G001 and G005 for the cases that name a table.
    native->Execute("CREATE TABLE GoodsList (Goods_No varchar(20))");
    native->Execute("INSERT INTO GoodsList VALUES ('G001'), ('G005')");
    // The table may be named plainly or as '[GoodsList]' in quotes and brackets, with the same
    // result. With both a goods item and a table, only that item counts, so G001 gives 5 although
    // G005 reaches 6.
    const Case cases[] = {
        {"G001", "", 5},                                     // M..XXXL in S1..S5
        {"G003", "", 10},                                    // waist sizes in all ten columns
        {"G007", "", 3},                                     // sizes only in S1 and S3
        {"NOSUCH", "", 0},        {"", "GoodsList", 6},      // G005's children's sizes reach S6
        {"", "'[GoodsList]'", 6}, {"G001", "GoodsList", 5},  // the goods item within the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoodsSizeCount(c.goods, c.table).Whole(), c.expected)
            << c.goods << " " << c.table;
    // Giving neither a goods item nor a table throws LumoError, and so does naming a table that
    // does not exist.
    EXPECT_THROW(GoodsSizeCount("", ""), LumoError);
    EXPECT_THROW(GoodsSizeCount("", "NoSuchTable"), LumoError);
}

TEST_F(ProceduresTest, OptionsAreStoredAndReadByName) {
    // Options are found without regard to case: a value set under the mixed-case name reads back
    // through the lower-case one.
    EXPECT_EQ(Option("AllowEmptyStatusByWareReceive").Text(), "0");
    SetOption("AllowEmptyStatusByWareReceive", "1");
    EXPECT_EQ(Option("allowemptystatusbywarereceive").Text(), "1");
    SetOption("新选项", "仓库");
    EXPECT_EQ(Option("新选项").Text(), "仓库");
    // A name with no row gives a null value, not an empty string.
    EXPECT_TRUE(Option("NoSuchOption").IsNull());
    // Setting an existing option updates its one row instead of adding another.
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM Options WHERE Name = 'AllowEmptyStatusByWareReceive'").Whole(),
        1);
}

TEST_F(ProceduresTest, WrongParameterNamesAreRefused) {
    auto command = Procedure("GetSizeCount");
    try {
        // The unknown name throws LumoError with ItemNotFound as soon as it is indexed, before any
        // call, so FAIL is reached only if the name is accepted.
        command->Parameters()["@Count"].value = 0;
        FAIL() << "an unknown parameter name was accepted";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::ItemNotFound);
    }
    auto appended = Procedure("p_SetAndGet_Options");
    // Appending a parameter the procedure does not declare makes Execute throw, and so does
    // calling a procedure that does not exist.
    appended->Parameters().Append(
        Command::CreateParameter("@Value", DataType::VarChar, ParameterDirection::Input, 20, "x"));
    EXPECT_THROW(appended->Execute(), LumoError);
    EXPECT_THROW(Procedure("p_NoSuchProcedure")->Execute(), LumoError);
}

TEST_F(ProceduresTest, DropTableTakesPlainQuotedAndMissingNames) {
    for (const char* name : {"Work1", "Work2", "Work3"})
        native->Execute(std::string("CREATE TABLE ") + name + " (BoxNo varchar(20))");
    // The temporary table is made through SessionNative so that p_DropTable, which runs on that
    // same connection, can see it.
    SessionNative("CREATE TEMP TABLE \"##A1B2C3D4E5\" (Goods_No varchar(20))");
    ASSERT_TRUE(TableExists("##A1B2C3D4E5"));
    // Names are accepted plain, in single quotes, or in brackets with surrounding blanks; the
    // temporary '##' name is given quoted.
    Run("p_DropTable", "@TableName", "Work1");
    Run("p_DropTable", "@TableName", "'Work2'");
    Run("p_DropTable", "@TableName", " [Work3] ");
    Run("p_DropTable", "@TableName", "'##A1B2C3D4E5'");
    // Dropping a name that exists nowhere, plain or quoted, does not throw.
    EXPECT_NO_THROW(Run("p_DropTable", "@TableName", "NoSuchTable"));
    EXPECT_NO_THROW(Run("p_DropTable", "@TableName", "'##0000000000'"));
    for (const char* name : {"Work1", "Work2", "Work3", "##A1B2C3D4E5"})
        EXPECT_FALSE(TableExists(name)) << name;
    // Goods is untouched, so the drops removed only the tables they named.
    EXPECT_TRUE(TableExists("Goods"));
}

TEST_F(ProceduresTest, AlterSizeColAddsTheDictionarysColumnsAndDropRemovesThem) {
    const auto tables = SizeTables();
    // At least 30 tables carry size columns, so the loops below cannot pass on an empty list.
    ASSERT_GE(tables.size(), 30u);
    // The S1 and S10 totals are taken before the change and compared afterwards, to show existing
    // quantities survive the new column.
    const long long stockBefore =
        Scalar("SELECT SUM(IFNULL(S1,0) + IFNULL(S10,0)) FROM StockDetail").Whole();
    // The new size S11 is not posted, yet ADD still gives every size table the column.
    native->Execute(
        "INSERT INTO DictSize (Size_Class, Size, FieldName, DisplayIndex, Posted) "
        "VALUES ('C', '38', 'S11', 11, 0)");

    Run("p_AlterSizeCol", "@Action", "ADD");
    for (const auto& table : tables)
        EXPECT_EQ(SizeColumnsOf(table), "S1,S2,S3,S4,S5,S6,S7,S8,S9,S10,S11") << table;
    EXPECT_EQ(Scalar("SELECT SUM(IFNULL(S1,0) + IFNULL(S10,0)) FROM StockDetail").Whole(),
              stockBefore);
    // The new column is empty in every row.
    EXPECT_TRUE(Scalar("SELECT MAX(S11) FROM StockDetail").IsNull());
    // A second ADD, with the action in quotes, finds nothing missing and must not throw.
    Run("p_AlterSizeCol", "@Action", "'ADD'");  // nothing left to add
    native->Execute("UPDATE DictSize SET Posted = 1");
    // Once posted, S11 raises the posted count to 11.
    EXPECT_EQ(SizeCount(1).Whole(), 11);

    // "drop" in lower case removes every size column from every listed table, yet the rows
    // themselves remain, as the non-null ColorID count shows.
    Run("p_AlterSizeCol", "@Action", "drop");
    for (const auto& table : tables) EXPECT_EQ(SizeColumnsOf(table), "") << table;
    EXPECT_GT(Scalar("SELECT COUNT(*) FROM StockDetail WHERE ColorID IS NOT NULL").Whole(), 0);
    // The unknown action REBUILD throws LumoError.
    EXPECT_THROW(Run("p_AlterSizeCol", "@Action", "REBUILD"), LumoError);
}

// The upgrade runs 'ADD' inside its transaction; a rollback must take the columns back.
TEST_F(ProceduresTest, AlterSizeColIsUndoneWithItsTransaction) {
    native->Execute(
        "INSERT INTO DictSize (Size_Class, Size, FieldName, DisplayIndex, Posted) "
        "VALUES ('C', '38', 'S11', 11, 0)");
    // The transaction is begun on the session connection, which is the one p_AlterSizeCol runs on.
    connection->BeginTrans();
    Run("p_AlterSizeCol", "@Action", "ADD");
    // Inside the transaction, the session connection sees OrderDetail with the added column, 14
    // fields in all.
    EXPECT_EQ(connection->Execute("SELECT * FROM OrderDetail")->FieldCount(), 14);
    connection->RollbackTrans();
    // After the rollback, OrderDetail again has only S1 to S10.
    EXPECT_EQ(SizeColumnsOf("OrderDetail"), "S1,S2,S3,S4,S5,S6,S7,S8,S9,S10");
}

}  // namespace
