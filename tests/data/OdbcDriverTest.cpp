/*
 * Tests the ODBC driver as a translator between the library's own forms and what a driver manager
 * expects. It turns OLE DB connection strings for SQL Server into driver strings and writes row
 * changes and procedure calls for each dialect. It reports connection failures with every password
 * masked. The fixtures then run real statements through the SQLite ODBC driver: once with the
 * SQLite dialect, where business-dialect SQL is translated, and once through a driver registered
 * here that forces the dialect for any other server. That second fixture opens the same database
 * file through a second connection.
 */
#include <dlfcn.h>
// What the ODBC driver adds to the tests that every driver runs: connection strings for SQL
// Server, the statements it writes itself, clear failures that never show a password, the
// business dialect on an SQLite data source, and texts in the wide-character API.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/odbc/OdbcConnection.h"
#include "SqliteFixture.h"
#include "odbc/OdbcDialects.h"
#include "odbc/OdbcSupport.h"
#include "support/ScopedEnv.h"

using namespace LumoBusiness63;
using LumoTest::ScopedEnv;

namespace {

// A local TCP port on which nothing listens.
int ClosedPort() {
    // Binding to port 0 on loopback lets the system pick a free port, which getsockname then
    // reads. After close, nothing listens there, so a connection attempt is refused at once.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

// Returns the first of the usual FreeTDS library locations that exists, or an empty string so the
// failure test can stop with a hint.
std::string FreeTdsDriverPath() {
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
          "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so", "/usr/lib/odbc/libtdsodbc.so",
          "/usr/lib64/libtdsodbc.so", "/usr/local/lib/libtdsodbc.so"})
        if (std::filesystem::exists(candidate)) return candidate;
    return {};
}

// ---- connection strings ----------------------------------------------------------------------

TEST(OdbcConnectionStrings, OleDbStringsForSqlServerBecomeStringsForTheDriver) {
    // Each case maps an OLE DB string, together with the SQL Server driver name, to the expected
    // driver string.
    struct Case {
        const char* name;
        const char* oleDb;
        const char* driver;
        const char* odbc;
    } cases[] = {
        {"server login, as the restore builds it",
         "Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;PassWord=k'q}1;Initial "
         "Catalog=Master;"
         "Data Source=SHOP-SRV",
         "FreeTDS",
         "Driver={FreeTDS};Server=SHOP-SRV;Database=Master;UID={sa};PWD={k'q}}1};ClientCharset=UTF-"
         "8"},
        {"Windows login",
         "Provider=SQLOLEDB;Integrated Security=SSPI;Persist Security Info=False;Initial "
         "Catalog=Shop;"
         "Data Source=(local)",
         "ODBC Driver 17 for SQL Server",
         "Driver={ODBC Driver 17 for SQL "
         "Server};Server=localhost;Database=Shop;Trusted_Connection=Yes"},
        {"port after a comma, FreeTDS",
         "Provider=SQLOLEDB.1;User ID=sa;Password={a;b};Data Source=tcp:10.0.0.5,1500;Initial "
         "Catalog=Shop",
         "FreeTDS",
         "Driver={FreeTDS};Server=10.0.0.5;Port=1500;Database=Shop;UID={sa};PWD={a;b};"
         "ClientCharset=UTF-8"},
        {"port after a comma, Microsoft's driver",
         "Provider=SQLNCLI11;User ID=sa;Password=x;Data Source=db.example,1500",
         "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL "
         "Server};Server=db.example,1500;UID={sa};PWD={x};Encrypt=Optional"},
        {"named instance on this machine",
         "Provider=SQLOLEDB;User ID=u;Password=;Data Source=.\\SQLEXPRESS;Initial Catalog=Shop;"
         "Application Name=Qorm",
         "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
         "Driver={/usr/lib/x86_64-linux-gnu/odbc/"
         "libtdsodbc.so};Server=localhost\\SQLEXPRESS;Database=Shop;"
         "UID={u};PWD={};APP=Qorm;ClientCharset=UTF-8"},
    };
    // User and password values are wrapped in braces, with a "}" doubled inside. FreeTDS gets a
    // separate Port and ClientCharset=UTF-8, while driver 18 keeps "host,port" and adds
    // Encrypt=Optional. "(local)" and "." become localhost, Application Name becomes APP, and
    // Persist Security Info is dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OdbcConnection::MapOleDbString(ConnectionStringParts(c.oleDb), c.driver), c.odbc);
    }
}

TEST(OdbcConnectionStrings, OdbcStringsPassUnchangedAndOthersAreRefused) {
    const std::string odbc = "Driver={FreeTDS};Server=a;PWD={x;y}";
    // Strings already meant for the driver manager, whether with Driver= or DSN=, pass unchanged.
    EXPECT_EQ(OdbcConnection::DriverManagerString(odbc), odbc);
    EXPECT_EQ(OdbcConnection::DriverManagerString("DSN=Shop;UID=sa"), "DSN=Shop;UID=sa");
    {
        // OLE DB strings take the driver name from this variable; ScopedEnv restores it when the
        // block ends.
        ScopedEnv driver("LUMO_SQLSERVER_ODBC_DRIVER", "ODBC Driver 17 for SQL Server");
        EXPECT_EQ(OdbcConnection::DriverManagerString(
                      "Provider=SQLOLEDB;Data Source=s;User ID=u;Password=p"),
                  "Driver={ODBC Driver 17 for SQL Server};Server=s;UID={u};PWD={p}");
    }
    EXPECT_TRUE(
        OdbcConnection::Accepts(ConnectionStringParts("Provider=MSOLEDBSQL;Data Source=s")));
    EXPECT_FALSE(
        OdbcConnection::Accepts(ConnectionStringParts("Provider=SQLite;Data Source=/tmp")));
    // Both strings must be refused, and the error must show the password only as "Password=***",
    // in whatever spelling the key had.
    for (const char* refused : {"Provider=SQLOLEDB;User ID=sa;Password=Sup3rSecret!",
                                "Provider=Jet;Password=Sup3rSecret!"}) {
        try {
            OdbcConnection::DriverManagerString(refused);
            ADD_FAILURE() << refused;
        } catch (const LumoError& e) {
            EXPECT_EQ(e.Description().find("Sup3rSecret"), std::string::npos) << e.Description();
            EXPECT_NE(e.Description().find("Password=***"), std::string::npos) << e.Description();
        }
    }
}

// ---- statements the driver writes ------------------------------------------------------------

TEST(OdbcStatements, RowChangesOnSqlServerFindOneRowByKeyOrByTopOne) {
    // Found by its key, so one row is meant without any TOP.
    RowWrite byKey;
    byKey.kind = RowWrite::Kind::Update;
    byKey.table = "Goods";
    byKey.columns = {"Qty", "Goods_Name"};
    byKey.values = {Value(6), Value("衬衫")};
    byKey.whereColumns = {"Goods_No"};
    byKey.whereValues = {Value("G001")};
    byKey.byKey = true;

    // A copy with no key, a "]" in the table name, a long column Note and a NULL among the search
    // values.
    RowWrite noKey = byKey;
    noKey.table = "##Work]1";
    noKey.byKey = false;
    noKey.whereColumns = {"BoxNo", "Note", "Quantity"};
    noKey.whereValues = {Value("B1"), Value("long text"), Value::Null()};

    RowWrite deleteNoKey = noKey;
    deleteNoKey.kind = RowWrite::Kind::Delete;

    RowWrite insert;
    insert.table = "dbo.Goods";
    insert.columns = {"Goods_No"};
    insert.values = {Value("G9")};

    RowWrite empty;
    empty.table = "Log";

    // Marks Note as long. In the expected SQL it is left out of every WHERE clause.
    const auto isLong = [](const std::string& column) { return column == "Note"; };
    struct Case {
        const RowWrite& write;
        OdbcDialect dialect;
        const char* sql;
        std::size_t parameters;
    } cases[] = {
        {byKey, OdbcDialect::SqlServer,
         "UPDATE [Goods] SET [Qty]=?,[Goods_Name]=? WHERE [Goods_No]=?", 3},
        {noKey, OdbcDialect::SqlServer,
         "UPDATE TOP (1) [##Work]]1] SET [Qty]=?,[Goods_Name]=? WHERE [BoxNo]=? AND [Quantity] IS "
         "NULL",
         3},
        {deleteNoKey, OdbcDialect::SqlServer,
         "DELETE TOP (1) FROM [##Work]]1] WHERE [BoxNo]=? AND [Quantity] IS NULL", 1},
        {deleteNoKey, OdbcDialect::Sqlite,
         "DELETE FROM \"##Work]1\" WHERE rowid = (SELECT rowid FROM \"##Work]1\" WHERE \"BoxNo\" "
         "IS ? AND "
         "\"Quantity\" IS ? LIMIT 1)",
         2},
        {insert, OdbcDialect::SqlServer, "INSERT INTO [dbo].[Goods] ([Goods_No]) VALUES (?)", 1},
        {empty, OdbcDialect::SqlServer, "INSERT INTO [Log] DEFAULT VALUES", 0},
    };
    for (const Case& c : cases) {
        const OdbcStatementText text =
            OdbcConnection::RowWriteStatement(c.write, c.dialect, isLong);
        EXPECT_EQ(text.sql, c.sql);
        EXPECT_EQ(text.parameters.size(), c.parameters) << c.sql;
    }
    // Parameters follow the statement's order: SET values first, then the search values, so the
    // key G001 comes last.
    EXPECT_EQ(OdbcConnection::RowWriteStatement(byKey, OdbcDialect::SqlServer).parameters.back(),
              Value("G001"));
}

// Only the two servers the library knows get a dialect of their own; any other name is another
// server, whatever it resembles.
TEST(OdbcStatements, TheReportedDbmsNameChoosesTheDialect) {
    // Only names of SQL Server or SQLite, in either case, get their own dialect; any other name,
    // even an empty one, gets Other.
    const std::pair<const char*, OdbcDialect> cases[] = {
        {"Microsoft SQL Server", OdbcDialect::SqlServer},
        {"SQL Server", OdbcDialect::SqlServer},
        {"SQLite", OdbcDialect::Sqlite},
        {"sqlite", OdbcDialect::Sqlite},
        {"PostgreSQL", OdbcDialect::Other},
        {"MDBTools", OdbcDialect::Other},
        {"", OdbcDialect::Other},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(Odbc::Dialect::KindOf(name), kind) << name;
        EXPECT_EQ(Odbc::Dialect::For(kind).Kind(), kind) << name;
    }
}

// Any other server gets standard SQL: quoted names, NULL searched with IS NULL, no TOP or rowid.
TEST(OdbcStatements, RowChangesOnAnotherServerAreStandardSql) {
    // With standard SQL there is neither TOP nor rowid, so a change without a key is refused. With
    // one, the NULL search value becomes IS NULL and only 3 and B1 are bound.
    RowWrite update;
    update.kind = RowWrite::Kind::Update;
    update.table = "Work";
    update.columns = {"Quantity"};
    update.values = {Value(3)};
    update.whereColumns = {"BoxNo", "Quantity"};
    update.whereValues = {Value("B1"), Value::Null()};
    update.byKey = true;
    update.keyColumns = 1;
    const OdbcStatementText text = OdbcConnection::RowWriteStatement(update, OdbcDialect::Other);
    EXPECT_EQ(text.sql,
              "UPDATE \"Work\" SET \"Quantity\"=? WHERE \"BoxNo\"=? AND \"Quantity\" IS NULL");
    EXPECT_EQ(text.parameters, (std::vector<Value>{Value(3), Value("B1")}));

    update.byKey = false;
    EXPECT_THROW(OdbcConnection::RowWriteStatement(update, OdbcDialect::Other), LumoError);
}

TEST(OdbcStatements, ProcedureCallsCarryTheReturnValueAndEveryParameter) {
    // Uses the ODBC call escape with a marker for the return value and one ? per parameter. The
    // name is trimmed, and with no parameters the parentheses are left out. An empty name, or one
    // containing ";", is refused.
    EXPECT_EQ(OdbcConnection::ProcedureCall("GetSizeCount", 2), "{? = call GetSizeCount(?,?)}");
    EXPECT_EQ(OdbcConnection::ProcedureCall(" dbo.p_DropTable ", 1),
              "{? = call dbo.p_DropTable(?)}");
    EXPECT_EQ(OdbcConnection::ProcedureCall("BackupData", 0), "{? = call BackupData}");
    EXPECT_THROW(OdbcConnection::ProcedureCall("p;DROP TABLE Goods", 0), LumoError);
    EXPECT_THROW(OdbcConnection::ProcedureCall("", 0), LumoError);
}

// ---- failures --------------------------------------------------------------------------------

// A missing driver, a missing data source and a server that refuses the login all end in a
// message that says what failed and never shows the password.
TEST(OdbcFailures, ConnectingFailsClearlyWithoutThePassword) {
    const std::string secret = "Sup3rSecret!";
    // The last case needs FreeTDS installed, so the test stops here when it is missing.
    const std::string tds = FreeTdsDriverPath();
    ASSERT_FALSE(tds.empty()) << "tdsodbc is not installed (./run setup installs it)";
    // The "host,port" form points the OLE DB string at the closed port, so the login case fails
    // with SQLSTATE 08001 without any server.
    const std::string server = "127.0.0.1," + std::to_string(ClosedPort());
    struct Case {
        const char* name;
        std::string connectionString;
        std::string sqlServerDriver;  // LUMO_SQLSERVER_ODBC_DRIVER for the case
        std::vector<std::string> expected;
    } cases[] = {
        {"missing driver library",
         "Driver=/nonexistent/libnodriver.so;Database=x;PWD=" + secret,
         "",
         {"Cannot connect through ODBC", "libnodriver.so", "not installed or not registered",
          "SQLSTATE 01000"}},
        {"missing data source",
         "DSN=LumoNoSuchSource;UID=sa;PWD=" + secret,
         "",
         {"Data source name not found", "SQLSTATE IM002", "PWD=***"}},
        {"SQL Server driver not installed",
         "Provider=SQLOLEDB;User ID=sa;PassWord=" + secret +
             ";Initial Catalog=Shop;Data Source=" + server,
         "Lumo No Such Driver",
         {"Lumo No Such Driver", "not installed or not registered", "PassWord=***"}},
        {"login refused by the server (nothing answers)",
         "Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;PassWord=" + secret +
             ";Initial Catalog=Shop;Data Source=" + server,
         tds,
         {"Cannot connect through ODBC", "SQLSTATE 08001", "native error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case; cases that never map an OLE DB string give it an empty value.
        ScopedEnv driver("LUMO_SQLSERVER_ODBC_DRIVER", c.sqlServerDriver);
        try {
            Connection::Open(c.connectionString);
            ADD_FAILURE() << "connected";
        } catch (const LumoError& e) {
            // Every case must end in a database error that keeps the password out of the text but
            // names what failed and how.
            EXPECT_EQ(e.Number(), ErrorNumber::DatabaseError);
            EXPECT_EQ(e.Description().find(secret), std::string::npos) << e.Description();
            for (const std::string& part : c.expected)
                EXPECT_NE(e.Description().find(part), std::string::npos)
                    << part << " in " << e.Description();
        }
    }
}

// Some drivers repeat the connection string or the login in their messages.
TEST(OdbcFailures, MessagesThatRepeatThePasswordAreMasked) {
    // Each record carries a SQLSTATE, a native error and a text. The password appears both as a
    // key value and as a bare word, and both must be masked, while the rest of the text and the
    // appended state and number remain.
    const std::vector<Odbc::Diagnostic> records = {
        {"08001", 18456, "Login failed: DRIVER={x};UID=sa;PWD=Sup3rSecret!;DATABASE=Shop"},
        {"28000", 18456, "password 'Sup3rSecret!' was refused; Password=Sup3rSecret!"},
    };
    const LumoError e =
        Odbc::MakeError(records, OdbcDialect::SqlServer, "(connecting)", {"Sup3rSecret!"});
    EXPECT_EQ(e.Description().find("Sup3rSecret"), std::string::npos) << e.Description();
    EXPECT_NE(e.Description().find("PWD=***;DATABASE=Shop (SQLSTATE 08001, native error 18456)"),
              std::string::npos)
        << e.Description();
    EXPECT_NE(e.Description().find("password '***' was refused"), std::string::npos)
        << e.Description();
}

// ---- the ODBC driver on an SQLite data source ------------------------------------------------

class OdbcOnSqlite : public LumoTest::SqliteFixture {
  protected:
    // Makes the SQLite fixture open its connection through the ODBC driver, not the embedded one.
    LumoTest::DriverKind Kind() const override { return LumoTest::DriverKind::Odbc; }

    void SetUp() override {
        SqliteFixture::SetUp();
        // A fatal failure in the base set-up leaves no connection to create tables on.
        if (HasFatalFailure()) return;
        // Goods has a primary key and Work has none; the keyless table is used later to test
        // refused row writes.
        Native(
            "CREATE TABLE Goods (Goods_No varchar(20) COLLATE TSQL PRIMARY KEY, "
            "Goods_Name varchar(40) COLLATE TSQL, Price money, Made datetime)");
        Native(
            "INSERT INTO Goods VALUES ('G001','衬衫',199,'2024-03-01 "
            "10:20:30'),('G002','长裤',NULL,NULL)");
        Native("CREATE TABLE Work (BoxNo varchar(20) COLLATE TSQL, Quantity int, Note text)");
        Native("INSERT INTO Work VALUES ('B1',2,NULL),('B2',1,NULL)");
    }
};

TEST_F(OdbcOnSqlite, TheBusinessDialectIsTranslatedForTheDataSource) {
    // TOP, alias = expression, + for text, ISNULL, GetDate and N'' all come from the business
    // dialect. LIKE 'g%' matches without case, and descending order puts G002 first, whose NULL
    // price becomes 0.
    auto rs = connection->Execute(
        "SELECT TOP 1 Label = Goods_Name + '-' + Goods_No, ISNULL(Price, 0) AS P, GetDate() AS Now "
        "FROM Goods WHERE Goods_No LIKE N'g%' ORDER BY Goods_No DESC");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Collect("Label"), Value("长裤-G002"));
    EXPECT_EQ(rs->Collect("P").Number(), 0);
    EXPECT_TRUE(rs->Collect("Now").IsDate()) << rs->Collect("Now").Text();

    std::int64_t affected = 0;
    // 'b1' finds B1, so exactly one row changes: its quantity goes from 2 to 3 and it becomes B1X.
    connection->Execute(
        "UPDATE Work SET BoxNo = BoxNo + 'X', Quantity = Quantity + 1 WHERE BoxNo = 'b1'",
        &affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(Scalar("SELECT Quantity FROM Work WHERE BoxNo = 'B1X'"), 3);

    // Several statements in one batch: the first rows come back, the last change is counted.
    rs = connection->Execute("DELETE FROM Work WHERE BoxNo = 'B2' SELECT COUNT(*) AS N FROM Work",
                             &affected);
    EXPECT_EQ(rs->Collect("N"), Value(1));
    // TRUNCATE TABLE is translated for the data source too.
    connection->Execute("TRUNCATE TABLE Work");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work"), 0);
}

TEST_F(OdbcOnSqlite, FormsThatNeedTheEmbeddedEngineAreRefusedByName) {
    try {
        // Variables are refused as not supported, and the error quotes the statement it could not
        // run.
        connection->Execute("DECLARE @n int SELECT @n = COUNT(*) FROM Goods");
        FAIL();
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::NotSupported);
        EXPECT_NE(e.Description().find("variables"), std::string::npos) << e.Description();
        EXPECT_NE(e.Description().find("DECLARE @n int"), std::string::npos) << e.Description();
    }
}

TEST_F(OdbcOnSqlite, WideTextsSurviveTheRoundTrip) {
    // Chinese, a character beyond the basic plane and a text longer than one read of the driver.
    const std::string rare = "𠀀𠀁";
    // 700 repetitions give 1400 characters, more than one read of the driver.
    std::string longText;
    for (int i = 0; i < 700; ++i) longText += "货号";
    auto rs = std::make_shared<Recordset>();
    // A static, batch-optimistic record set, so UpdateBatch writes the added row through the
    // driver.
    rs->Open("SELECT * FROM Work", connection, CursorType::Static, LockType::BatchOptimistic);
    rs->AddNew();
    rs->Collect("BoxNo", "箱" + rare);
    rs->Collect("Quantity", 7);
    rs->Collect("Note", longText);
    rs->UpdateBatch();

    auto back = connection->Execute("SELECT BoxNo, Note FROM Work WHERE Quantity = 7");
    EXPECT_EQ(back->Collect("BoxNo"), Value("箱" + rare));
    EXPECT_EQ(back->Collect("Note"), Value(longText));
    // The long text comes back typed as LongVarChar, not as a short string.
    EXPECT_EQ(back->Fields()["Note"].Type(), DataType::LongVarChar);
    // Read through the native connection, the box number is 3 characters long, so the characters
    // beyond the basic plane were stored whole and not split.
    auto seen = nativeConnection()->Execute("SELECT length(BoxNo) FROM Work WHERE Quantity = 7");
    EXPECT_EQ(seen->GetValue(0), Value(3));
}

TEST_F(OdbcOnSqlite, ADataSourceNameReachesTheSameDatabase) {
    // Writes an odbc.ini that defines LumoShop on the fixture's database, and points ODBCINI at it
    // for this test only.
    const std::filesystem::path ini = dir.Path() / "odbc.ini";
    std::ofstream(ini) << "[LumoShop]\nDriver=" << LumoTest::SqliteOdbcDriverPath()
                       << "\nDatabase=" << DatabaseFile() << "\n";
    ScopedEnv odbcIni("ODBCINI", ini.string());
    // The driver loads the installer library, which keeps what it read of the data source in its
    // globals; unloaded with the driver, those blocks would look leaked to the sanitizer run. Keep
    // both mapped for the process.
    dlopen(LumoTest::SqliteOdbcDriverPath().c_str(), RTLD_NOW | RTLD_NODELETE);
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    auto viaDsn = Connection::Open("DSN=LumoShop");
    auto rs = viaDsn->Execute("SELECT Goods_Name FROM Goods WHERE Goods_No = 'G001'");
    EXPECT_EQ(rs->Collect("Goods_Name"), Value("衬衫"));
    // The dialect is chosen from the name the data source reports, so a DSN still ends up as
    // SQLite.
    EXPECT_EQ(dynamic_cast<OdbcConnection&>(viaDsn->Driver()).Dialect(), OdbcDialect::Sqlite);
}

TEST_F(OdbcOnSqlite, DatesAndMoneyKeepTheirTypes) {
    auto rs = connection->Execute("SELECT Price, Made FROM Goods WHERE Goods_No = 'G001'");
    // Money is kept as a scaled whole number: 199 is Currency{1990000}, so 125000 below is 12.5.
    EXPECT_EQ(rs->Collect("Price"), Value(Currency{1990000}));
    EXPECT_EQ(rs->Collect("Made"), Value(DateTime::FromParts(2024, 3, 1, 10, 20, 30)));

    auto edit = std::make_shared<Recordset>();
    edit->Open("SELECT * FROM Goods WHERE Goods_No = 'G002'", connection, CursorType::Static,
               LockType::BatchOptimistic);
    edit->Collect("Price", Value(Currency{125000}));
    edit->Collect("Made", Value(DateTime::FromParts(2025, 1, 2, 3, 4, 5)));
    edit->UpdateBatch();
    auto again = connection->Execute("SELECT Price, Made FROM Goods WHERE Goods_No = 'G002'");
    EXPECT_EQ(again->Collect("Price"), Value(Currency{125000}));
    EXPECT_EQ(again->Collect("Made"), Value(DateTime::FromParts(2025, 1, 2, 3, 4, 5)));
}

// ---- a data source that is neither SQL Server nor SQLite -------------------------------------

// The SQLite ODBC driver standing in for such a server: its connection takes the dialect of any
// other source, so it gets standard SQL and nothing of the other two dialects.
class OdbcOnAnotherServer : public OdbcOnSqlite {
  protected:
    // Registers a driver for any string with the key LumoOtherServer. It opens the file through
    // the SQLite ODBC driver but forces the Other dialect, so nothing is translated.
    void SetUp() override {
        OdbcOnSqlite::SetUp();
        if (HasFatalFailure()) return;
        // "LumoOtherServer=<database file>" opens the file as such a server.
        Connection::RegisterDriver(
            "ODBC as another server",
            [](const ConnectionStringParts& parts) { return parts.Has("LumoOtherServer"); },
            [](const ConnectionStringParts& parts) -> std::unique_ptr<DriverConnection> {
                return std::make_unique<OdbcConnection>(
                    "Driver=" + LumoTest::SqliteOdbcDriverPath() +
                        ";Database=" + parts.Get("LumoOtherServer"),
                    "another server", std::vector<std::string>{}, OdbcDialect::Other);
            });
        other = Connection::Open("LumoOtherServer=" + DatabaseFile());
    }

    // Opens an editable record set on the other connection, so UpdateBatch writes through standard
    // SQL.
    std::shared_ptr<Recordset> Edit(const std::string& sql) {
        auto rs = std::make_shared<Recordset>();
        rs->Open(sql, other, CursorType::Static, LockType::BatchOptimistic);
        return rs;
    }

    std::shared_ptr<Connection> other;
};

TEST_F(OdbcOnAnotherServer, StatementsPassUnchangedAndRowsWithAKeyAreWritten) {
    auto& driver = dynamic_cast<OdbcConnection&>(other->Driver());
    EXPECT_EQ(driver.Dialect(), OdbcDialect::Other);
    // The reported name is still SQLite, because the dialect here was given to the connection and
    // not taken from that name.
    EXPECT_EQ(driver.DbmsName(), "SQLite");
    // Not translated: the business dialect's TOP means nothing to the server.
    EXPECT_THROW(other->Execute("SELECT TOP 1 Goods_No FROM Goods"), LumoError);
    EXPECT_EQ(other->Execute("SELECT COUNT(*) FROM Goods")->GetValue(0), Value(2));

    // Found by its key and the original NULL of the changed column, in standard SQL.
    auto rs = Edit("SELECT Goods_No, Price FROM Goods WHERE Goods_No = 'G002'");
    // Currency{70000} is 7, which the check below reads back.
    rs->Collect("Price", Value(Currency{70000}));
    rs->UpdateBatch();
    EXPECT_EQ(Scalar("SELECT Price FROM Goods WHERE Goods_No = 'G002'"), 7);
}

// Work has no key, so under standard SQL both an update and a delete must be refused, naming the
// operation and the table.
TEST_F(OdbcOnAnotherServer, RowsWithoutAKeyAreRefusedNamingTheOperation) {
    struct Case {
        const char* operation;
        std::function<void(Recordset&)> change;
    } cases[] = {
        {"update", [](Recordset& rs) { rs.Collect("Quantity", 9); }},
        {"delete", [](Recordset& rs) { rs.Delete(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        auto rs = Edit("SELECT * FROM Work WHERE BoxNo = 'B1'");
        c.change(*rs);
        try {
            rs->UpdateBatch();
            ADD_FAILURE() << "written";
        } catch (const LumoError& e) {
            EXPECT_EQ(e.Number(), ErrorNumber::NotSupported);
            EXPECT_NE(e.Description().find("Writing a row of a table without a key is not "
                                           "supported on this server (" +
                                           std::string(c.operation) + " of Work)"),
                      std::string::npos)
                << e.Description();
        }
    }
    // Both refusals left Work as it was: two rows, with B1 still at quantity 2.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work WHERE BoxNo = 'B1' AND Quantity = 2"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Work"), 2);
}

}  // namespace
