// The generator: the same file on every run, the sample rows the other tests rely on, and the
// volumes of the large scale.
#include <fstream>
#include <iterator>

#include "DemoFixture.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/ConvertByKey.h"

using namespace LumoBusiness63;
namespace Sample = DemoData::Sample;

namespace {

// Checks the demo data generator from outside. Two generations, and a copy of the small database,
// give the same bytes; an existing file is replaced; scale names are parsed; and a write-ahead log
// left beside a copied file has no effect. It also checks that the sample rows the other tests
// rely on are in their listed states and that the large scale reaches its minimum volumes.
// FileBytes reads a whole file in binary mode into a string so that files compare byte for byte.
// Count and DemoSampleTest::State turn the first row of a statement into a number or a '/'-joined
// text, and the sample tests query through the native and Scalar members of
// LumoTest::DemoDatabaseTest.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads column 0 of the first row as a whole number, so callers pass aggregate statements such as
// COUNT(*), which return exactly one row even on an empty table.
long long Count(Connection& db, const std::string& sql) {
    return db.Execute(sql)->GetValue(0).Whole();
}

// Each generation goes into its own folder, so the second cannot reuse the first file. The lower
// bound of 100000 bytes keeps two empty or truncated files from passing as equal.
TEST(DemoGeneratorTest, TwoSmallGenerationsAreByteIdentical) {
    LumoTest::DemoFolder first, second;
    const auto a = DemoData::CreateDemoDatabase(first.Path(), "Shop");
    const auto b = DemoData::CreateDemoDatabase(second.Path(), "Shop");
    const std::string bytes = FileBytes(a);
    EXPECT_GT(bytes.size(), 100000u);
    EXPECT_TRUE(bytes == FileBytes(b));
    // The copy is made under another name, "Copy", and must still match the generated "Shop" file
    // byte for byte, so the name given does not show in the content.
    const auto copy = DemoData::CopySmallDemoDatabase(second.Path(), "Copy");
    EXPECT_TRUE(bytes == FileBytes(copy));
}

// A file that is not a database is written first under the name the generator will use. Opening
// the result and finding G001 shows the file was replaced and not opened or appended to.
TEST(DemoGeneratorTest, CreateReplacesAnExistingFileAndRejectsUnknownScales) {
    LumoTest::DemoFolder folder;
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // disk before the generator runs.
    std::ofstream(folder.Path() / "Shop.db") << "not a database";
    const auto path = DemoData::CreateDemoDatabase(folder.Path(), "Shop");
    auto db = Connection::Open(DemoData::DemoConnectionString(folder.Path(), "Shop"));
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM Goods WHERE Goods_No = 'G001'"), 1);
    // Upper-case "LARGE" is accepted, while "medium" is not a scale and must throw LumoError.
    EXPECT_EQ(DemoData::ParseScale("LARGE"), DemoData::Scale::Large);
    EXPECT_THROW(DemoData::ParseScale("medium"), LumoError);
}

TEST(DemoGeneratorTest, ACopiedDatabaseIgnoresAWriteAheadLogLeftBesideTheFile) {
    LumoTest::DemoFolder folder;
    const auto path = DemoData::CopySmallDemoDatabase(folder.Path(), "Shop");
    // SQLite keeps the write-ahead log of a database in a file named like the database with "-wal"
    // appended.
    const std::string wal = path.string() + "-wal";
    {
        auto db = Connection::Open(DemoData::DemoConnectionString(folder.Path(), "Shop"));
        db->Execute("UPDATE Goods SET Goods_Name = 'left in the log' WHERE Goods_No = 'G001'");
        // A process that ends without closing leaves its log behind: keep a copy of it.
        std::filesystem::copy_file(wal, folder.Path() / "kept-wal");
    }
    // This copy restores the database while no log lies beside it, discarding the update made
    // above. The kept log is then put back, and the second copy must leave it without effect, so
    // opening the database shows no trace of the updated name.
    DemoData::CopySmallDemoDatabase(folder.Path(), "Shop");
    std::filesystem::copy_file(folder.Path() / "kept-wal", wal,
                               std::filesystem::copy_options::overwrite_existing);
    DemoData::CopySmallDemoDatabase(folder.Path(), "Shop");
    auto db = Connection::Open(DemoData::DemoConnectionString(folder.Path(), "Shop"));
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM Goods WHERE Goods_Name = 'left in the log'"), 0);
}

// State turns one row into a single string, so a whole sample row is checked with one EXPECT_EQ.
class DemoSampleTest : public LumoTest::DemoDatabaseTest {
  protected:
    //! "status/flag/supplier/warehouse/customer" of a box or label row.
    std::string State(const std::string& sql) {
        // Only the first row is read. A statement matching nothing gives "missing", which keeps an
        // absent row apart from one whose fields are empty.
        auto rs = native->Execute(sql);
        if (rs->Eof()) return "missing";
        std::string state;
        // Fields are joined with '/', and an empty field leaves two slashes side by side. For
        // example, BoxStatus 12, Flag False, supplier S01, warehouse W01, no customer and one
        // detail line give "12/False/S01/W01//1".
        for (int i = 0; i < rs->FieldCount(); ++i) state += (i ? "/" : "") + rs->GetValue(i).Text();
        return state;
    }
};

TEST_F(DemoSampleTest, BoxesInEveryStateTheBoxTestTellsApart) {
    // The last field of each state is the number of BoxDetail lines of the box, taken from the
    // correlated subquery in the statement below. B'01 has a quote in its number.
    const std::pair<const char*, const char*> boxes[] = {
        {"B0001", "11/False/S01/W01/C001/3"}, {"B0002", "11/False/S01/W01/C001/2"},
        {"B0003", "11/False/S01/W01/C001/0"}, {"B0004", "12/False/S01/W01//1"},
        {"B0005", "11/False/S02/W02/C002/1"}, {"B0006", "11/True/S01/W01/C001/1"},
        {"B0010", "0/False/S01/W01//1"},      {"B0011", "0/False/S01/W01//1"},
        {"B0022", "22/False/S01/W01//1"},     {"B0024", "24/False/S01/W01//1"},
        {"B0030", "3/False/S01/W01//1"},      {"B0031", "31/False/S01/W01//1"},
        {"B0032", "31/False/S01/W01//1"},     {"B0033", "33/False/S01/W01//1"},
        {"B0034", "32/False/S01/W01//1"},     {"B0035", "31/False/S02/W01//1"},
        {"B'01", "11/False/S01/W01/C001/1"},
    };
    // The quote of B'01 is doubled into B''01 so the SQL literal stays closed. Every other box
    // number is pasted as it is, and a failing check prints the box it was for.
    for (const auto& [box, state] : boxes)
        EXPECT_EQ(State(std::string("SELECT BoxStatus, Flag, Supply_No, Warehouse_No, Customer_ID, "
                                    "(SELECT COUNT(*) FROM BoxDetail D WHERE D.BoxNo = B.BoxNo) "
                                    "FROM Boxes B WHERE BoxNo = '") +
                        (std::string(box) == "B'01" ? "B''01" : box) + "'"),
                  state)
            << box;
    // CustBoxExchange links B0011, held in BoxNo2, to B0006.
    EXPECT_EQ(Scalar("SELECT BoxNo FROM CustBoxExchange WHERE BoxNo2 = 'B0011'").Text(), "B0006");
    // Lines whose goods item, colour or length the dictionaries lack.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BoxDetail D JOIN Goods G ON G.Goods_No = D.Goods_No "
                     "WHERE D.BoxNo = 'B0040'")
                  .Whole(),
              0);
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM BoxDetail D JOIN GoodsColor C ON C.Goods_No = D.Goods_No "
               "AND C.ColorID = D.ColorID WHERE D.BoxNo = 'B0041'")
            .Whole(),
        0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BoxDetail D JOIN GoodsLong L ON L.Goods_No = D.Goods_No "
                     "AND L.Long = D.Long WHERE D.BoxNo = 'B0042'")
                  .Whole(),
              0);
}

// Each state is LabelStatus/Flag/BoxNo/PureceiptID/Customer_ID/Supply_No, read through State as
// for the boxes. L'01 again has a quote in its number.
TEST_F(DemoSampleTest, LabelsInEveryStateTheLabelTestTellsApart) {
    const std::pair<const char*, const char*> labels[] = {
        {"L0001", "11/False//A01000005/C001/S01"},
        {"L0003", "12/False/B0001//C001/S01"},
        {"L0010", "0/False////S01"},
        {"L0011", "0/False//P01000006//S01"},
        {"L0012", "0/False//P01000007//S01"},
        {"L0021", "21/False///C001/S01"},
        {"L0022", "21/False///C002/S01"},
        {"L0025", "25/False////S01"},
        {"L0026", "26/False////S01"},
        {"L0031", "31/False///C001/S01"},
        {"L0032", "32/False///C001/S01"},
        {"L0033", "33/False///C002/S01"},
        {"L0035", "32/False///C001/S02"},
        {"L0041", "41/False////S01"},
        {"L0042", "42/False////S01"},
        {"L0043", "43/False////S01"},
        {"L0099", "11/True///C001/S01"},
        {"L'01", "11/False///C001/S01"},
    };
    // As with the boxes, only the quoted number is escaped, by doubling its quote.
    for (const auto& [label, state] : labels)
        EXPECT_EQ(State(std::string("SELECT LabelStatus, Flag, BoxNo, PureceiptID, Customer_ID, "
                                    "Supply_No FROM GoodsLabel WHERE LabelNo = '") +
                        (std::string(label) == "L'01" ? "L''01" : label) + "'"),
                  state)
            << label;
    // L0011 names receipt P01000006 and has the matching GoodsLabelBill row with that bill type.
    // L0012 names P01000007 but has no bill row at all.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GoodsLabelBill WHERE LabelNo = 'L0011' AND "
                     "AccBillNo = 'P01000006' AND AccBillType = '厂家收货单'")
                  .Whole(),
              1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GoodsLabelBill WHERE LabelNo = 'L0012'").Whole(), 0);
    // The size class of G001 has no size 'F', which is the case the trailing note ties to label
    // L0050.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DictSize D JOIN Goods G ON G.Size_Class = D.Size_Class "
                     "WHERE G.Goods_No = 'G001' AND D.Size = 'F'")
                  .Whole(),
              0);  // L0050
}

TEST_F(DemoSampleTest, SampleValuesOfTheStatementsExist) {
    // vGoodsSize maps size M of G001 to the column S1.
    EXPECT_EQ(
        Scalar("SELECT FieldName FROM vGoodsSize WHERE Goods_No = 'G001' AND Size = 'M'").Text(),
        "S1");
    EXPECT_EQ(
        State("SELECT Goods_No, ColorID, Long, Size FROM Barcode WHERE BarCode = '1234567890123'"),
        "G001/01/0/M");
    // OrderID is text, so MAX picks the last of the A01 numbers in text order.
    EXPECT_EQ(Scalar("SELECT MAX(OrderID) FROM Orders WHERE OrderID LIKE 'A01%'").Text(),
              Sample::HighestOrder);
    // Order A01000005 has three goods lines, four detail lines found by the order-number prefix of
    // their OrderGoodsID, three OrderPmDetail rows, and is posted.
    EXPECT_EQ(State("SELECT (SELECT COUNT(*) FROM OrderGoods WHERE OrderID = 'A01000005'), "
                    "(SELECT COUNT(*) FROM OrderDetail WHERE OrderGoodsID LIKE 'A01000005%'), "
                    "(SELECT COUNT(*) FROM OrderPmDetail WHERE OrderID = 'A01000005'), "
                    "(SELECT Posted FROM Orders WHERE OrderID = 'A01000005')"),
              "3/4/3/True");
    // Goods line IDs are the order number followed by a three-digit sequence, here 001 to 003.
    EXPECT_EQ(
        Scalar("SELECT GROUP_CONCAT(OrderGoodsID) FROM OrderGoods WHERE OrderID = 'A01000005'")
            .Text(),
        "A01000005001,A01000005002,A01000005003");
    // Size class A holds five sizes.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DictSize WHERE Size_Class = 'A'").Whole(), 5);
    EXPECT_EQ(Scalar("SELECT Balance FROM CreditAudit WHERE Customer_ID = 'C001'").Number(),
              Sample::CustomerBalance);
    // Dates are kept in the one form the engine writes.
    EXPECT_EQ(Scalar("SELECT MAX(SaveDate) FROM HReceivable WHERE Customer_ID = 'C001'").Text(),
              "2024-01-31 00:00:00.000");
    // G001 has as many Stock rows as there are warehouses.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Stock WHERE Goods_No = 'G001'").Whole(),
              Scalar("SELECT COUNT(*) FROM Warehouse").Whole());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM InitTableAdd WHERE ID = 3 AND TableName = 'Orders' AND "
                     "Condition = 'AND Posted = 1'")
                  .Whole(),
              1);
    // Both tables with '#' in their names must exist in sqlite_master.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('PB#1', 'HStock#202312')")
                  .Whole(),
              2);
}

TEST_F(DemoSampleTest, LoosePiecesHaveBarcodesAndTheDocumentedOnesRefuse) {
    // Every piece with stock can be scanned.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM StockDetail D JOIN Stock S ON S.StockCode = D.StockCode "
                     "JOIN vGoodsSize Z ON Z.Goods_No = S.Goods_No WHERE NOT EXISTS (SELECT * FROM "
                     "Barcode B "
                     "WHERE B.Goods_No = S.Goods_No AND B.ColorID = D.ColorID AND B.Long = D.Long "
                     "AND B.Size = Z.Size)")
                  .Whole(),
              0);
    // Without any stock rows, the check above would pass on an empty table.
    EXPECT_GT(Scalar("SELECT COUNT(*) FROM StockDetail").Whole(), 0);
    // Each removed piece keeps a barcode that still resolves to its goods item and size, while
    // that goods item is gone from Goods.
    for (const auto& piece : Sample::RemovedGoodsPieces) {
        EXPECT_EQ(State(std::string("SELECT Goods_No, Size FROM Barcode WHERE BarCode = '") +
                        piece.barcode + "'"),
                  std::string(piece.goods) + "/" + piece.size);
        EXPECT_EQ(
            Scalar(std::string("SELECT COUNT(*) FROM Goods WHERE Goods_No = '") + piece.goods + "'")
                .Whole(),
            0);
    }
    // Each refused piece's barcode resolves, through vGoodsSize, to RefusedLooseGoods in the size
    // column S1.
    for (const auto& piece : Sample::RefusedPieces)
        EXPECT_EQ(
            State(std::string("SELECT B.Goods_No, Z.FieldName FROM Barcode B JOIN vGoodsSize Z ON "
                              "Z.Goods_No = B.Goods_No AND Z.Size = B.Size WHERE B.BarCode = '") +
                  piece.barcode + "'"),
            std::string(Sample::RefusedLooseGoods) + "/S1");
}

TEST_F(DemoSampleTest, BrandRightsOfTheSampleOperators) {
    // A user may see a goods item when one of the user's RightBrand rows names that item's brand;
    // the inner join drops goods of any other brand.
    const auto allowed = [&](const char* user, const char* goods) {
        return Scalar(std::string("SELECT COUNT(*) FROM RightBrand A INNER JOIN Goods B ON "
                                  "A.Brand = B.Brand WHERE UserNo = '") +
                      user + "' AND Goods_No = '" + goods + "'")
                   .Whole() > 0;
    };
    // Operator 001 has a RightBrand row with the brand text written below, and operator 002 does
    // not.
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM RightBrand WHERE UserNo = '001' AND Brand = '全部'").Whole(),
        1);
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM RightBrand WHERE UserNo = '002' AND Brand = '全部'").Whole(),
        0);
    EXPECT_TRUE(allowed(Sample::LimitedOperator, Sample::Goods));
    EXPECT_FALSE(allowed(Sample::LimitedOperator, Sample::GoodsOfOtherBrand));
    // Operator 003 has no brand rows at all.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RightBrand WHERE UserNo = '003'").Whole(), 0);
}

// The groups' editions are written scrambled with the library's table and key; the library's
// substitution gives the plain text back.
TEST_F(DemoSampleTest, SoftExplainUnscramblesWithTheLibraryKey) {
    // Each scrambled text goes through ConvertByKey with SoftExplainKey. The expected plain texts
    // of IDs 3 and 7 differ only in the number after the asterisks.
    const auto unscramble = [](const std::string& text) {
        return ConvertByKey(text, SoftExplainKey());
    };
    EXPECT_EQ(unscramble(Scalar("SELECT SoftExplain FROM InitTable WHERE ID = 3").Text()),
              "QORM***01,03");
    EXPECT_EQ(unscramble(Scalar("SELECT SoftExplain FROM InitTable WHERE ID = 7").Text()),
              "QORM***02,03");
    // ID 15 holds an empty string, which is compared as stored without unscrambling.
    EXPECT_EQ(Scalar("SELECT SoftExplain FROM InitTable WHERE ID = 15").Text(), "");
    // Every parent comes before its children in the order the initialisation window reads.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM InitTable C JOIN InitTable P ON P.ID = C.ParentID "
                     "WHERE P.ParentID > C.ParentID OR (P.ParentID = C.ParentID AND P.ID > C.ID)")
                  .Whole(),
              0);
}

// The large scale is generated into its own folder. All checks but the last two are lower bounds,
// so the volumes may grow without breaking the test.
TEST(DemoLargeScaleTest, MeetsItsVolumes) {
    LumoTest::DemoFolder folder;
    DemoData::CreateDemoDatabase(folder.Path(), "Large", DemoData::Scale::Large);
    auto db = Connection::Open(DemoData::DemoConnectionString(folder.Path(), "Large") +
                               ";Dialect=SQLite");
    EXPECT_GE(Count(*db, "SELECT COUNT(*) FROM Goods"), 20000);
    EXPECT_GE(Count(*db, "SELECT COUNT(*) FROM Boxes"), 200000);
    EXPECT_GE(Count(*db, "SELECT COUNT(*) FROM StockDetail"), 1000000);
    EXPECT_GE(Count(*db, "SELECT COUNT(*) FROM Stock WHERE Goods_No = 'G001'"), 50);
    // Order A99000001 has exactly 999 goods lines and 999 * 5 = 4995 detail lines under its
    // order-number prefix.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM OrderGoods WHERE OrderID = 'A99000001'"), 999);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM OrderDetail WHERE OrderGoodsID LIKE 'A99000001%'"),
              999 * 5);
}

}  // namespace
