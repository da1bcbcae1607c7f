// Box content accumulation at the logic level: whole boxes, loose pieces, the host's callback.
#include <gtest/gtest.h>

#include "BoxesFixture.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/BoxContent.h"

using namespace LumoBusiness63;
using LumoTest::RecordingBox;

namespace {

// Each test gets a work table from OpenWorkTable and counters of how often the size titles and the
// total are refreshed.
class BoxContent : public LumoTest::BoxesTest {
  protected:
    void SetUp() override {
        BoxesTest::SetUp();
        work.table = OpenWorkTable();
        work.refreshSizeTitles = [this] { ++titleRefreshes; };
        work.refreshTotal = [this] { ++totalRefreshes; };
    }
    // Installs a RecordingBox as the session's box callback. It is returned so tests can set
    // prices and refusals and read the before and after calls it recorded.
    std::shared_ptr<RecordingBox> Callback() {
        auto box = std::make_shared<RecordingBox>();
        Session().boxCallback = box;
        return box;
    }
    //! BoxNo|Goods_No|Goods_Name|ColorID|Color|Long|S1..S5|Quantity of every line, in order.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        // A clone is walked so that work.table keeps its own position.
        auto rs = work.table->Clone();
        for (; !rs->Eof(); rs->MoveNext()) {
            std::string line;
            for (const char* f : {"BoxNo", "Goods_No", "Goods_Name", "ColorID", "Color", "Long",
                                  "S1", "S2", "S3", "S4", "S5", "Quantity"})
                line += (line.empty() ? "" : "|") + rs->Collect(f).Text();
            lines.push_back(line);
        }
        return lines;
    }

    BoxWork work;
    int titleRefreshes = 0;
    int totalRefreshes = 0;
};

// B0001 holds three lines. With no callback, prices stay 0 and the amounts show "0.00". The table
// is left on its last line, at 1-based position 3, and titles are refreshed once.
TEST_F(BoxContent, AWholeBoxIsCopiedWithoutCallbackAndLeavesTheAmounts) {
    ASSERT_TRUE(AddBoxRecord(work, "B0001"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"B0001|G001|男士纯棉衬衫|01|黑色|0|2|3|1|||6",
                                                 "B0001|G001|男士纯棉衬衫|02|白色|0||4||||4",
                                                 "B0001|G003|男士直筒牛仔裤|04|藏青|0|||2||2|4"}));
    EXPECT_EQ(work.totals.boxCount, 1);
    EXPECT_EQ(work.totals.dpAmount, "0.00");
    EXPECT_EQ(work.totals.balanceAmount, "0.00");
    EXPECT_EQ(work.table->AbsolutePosition(), 3) << "the table moves to its last line";
    EXPECT_EQ(titleRefreshes, 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"0"})
        << "nothing is written before OK";
}

// The amounts are price times pieces summed over the lines: 14 pieces (6+4+4) at 100 gives
// 1,400.00, and at 80 gives 1,120.00. The prices passed into each call are those the previous line
// returned, starting from 0.
TEST_F(BoxContent, PricesGrowTheAmountsLineByLineAndCarryOver) {
    auto box = Callback();
    box->dpPrice = 100;
    box->balancePrice = 80;
    ASSERT_TRUE(AddBoxRecord(work, "B0001"));
    EXPECT_EQ(work.totals.dpAmount, "1,400.00");
    EXPECT_EQ(work.totals.balanceAmount, "1,120.00");
    ASSERT_EQ(box->after.size(), 3u);
    EXPECT_EQ(box->after[0].dpIn, 0.0f) << "prices start at 0";
    EXPECT_EQ(box->after[1].dpIn, 100.0f) << "the previous line's prices come back in";
    EXPECT_EQ(box->after[2].balanceIn, 80.0f);
    EXPECT_EQ(box->before[0].box, "B0001");
    EXPECT_FALSE(box->before[0].gathering);
    EXPECT_EQ(box->before[0].size, "");
}

// Indices 3 and 4 are B0002's two lines after B0001's three. Each call gets a before quantity one
// more than its after quantity, and the second line's count includes the first.
TEST_F(BoxContent, TheCallbackSeesThePiecesAlreadyTakenOfTheSameGoodsColourAndLength) {
    auto box = Callback();
    ASSERT_TRUE(AddBoxRecord(work, "B0001"));  // 6 pieces of G001/01/0
    ASSERT_TRUE(AddBoxRecord(work, "B0002"));  // two lines of G001/01/0: 1 and 2 pieces
    ASSERT_EQ(box->before.size(), 5u);
    EXPECT_EQ(box->before[3].quantity, 6 + 1);
    EXPECT_EQ(box->after[3].quantity, 6);
    EXPECT_EQ(box->before[4].quantity, 6 + 1 + 1) << "the second line of B0002 sees the first";
    EXPECT_EQ(box->after[4].quantity, 7);
}

// refuseCall 2 refuses the second call, so the add fails. The first line stays with its 6 pieces
// priced: 600 at 100 and 480 at 80. The box is not counted.
TEST_F(BoxContent, ARefusedSecondLineKeepsTheFirstAndDoesNotCountTheBox) {
    auto box = Callback();
    box->refuseCall = 2;
    box->dpPrice = 100;
    box->balancePrice = 80;
    EXPECT_FALSE(AddBoxRecord(work, "B0001"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"B0001|G001|男士纯棉衬衫|01|黑色|0|2|3|1|||6"});
    EXPECT_EQ(work.totals.boxCount, 0);
    EXPECT_EQ(work.totals.dpAmount, "600.00");
    EXPECT_EQ(work.totals.balanceAmount, "480.00");
}

// B0003 has no detail lines, yet it is taken and counted.
TEST_F(BoxContent, ABoxWithoutRecordedLinesStillCounts) {
    EXPECT_TRUE(AddBoxRecord(work, "B0003"));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(work.totals.boxCount, 1);
}

// The count ignores the current filter: 6 from B0001 plus 1 and 2 from B0002 gives 9. The filter
// and bookmark are unchanged afterwards.
TEST_F(BoxContent, SizeQuantityLeavesTheTablesPositionAndFilter) {
    ASSERT_TRUE(AddBoxRecord(work, "B0001"));
    ASSERT_TRUE(AddBoxRecord(work, "B0002"));
    work.table->SetFilter("BoxNo = 'B0002'");
    work.table->MoveFirst();
    const Bookmark here = work.table->GetBookmark();
    EXPECT_EQ(GetSizeQuantity(*work.table, "G001", "01", "0"), 6 + 1 + 2);
    EXPECT_EQ(GetSizeQuantity(*work.table, "G001", "02", "0"), 4);
    EXPECT_EQ(GetSizeQuantity(*work.table, "G003", "01", "0"), 0);
    EXPECT_EQ(work.table->GetFilter(), "BoxNo = 'B0002'");
    EXPECT_EQ(work.table->GetBookmark(), here);
}

// One CheckBarcode input set with the operator it runs as; an empty message means the piece
// passes.
struct BarcodeCase {
    const char* name;
    const char* operatorNo;
    const char* goods;
    const char* color;
    const char* length;
    const char* size;
    const char* message;  // "" when the piece may be counted
};

class CheckBarcodeCases : public LumoTest::BoxesTest,
                          public ::testing::WithParamInterface<BarcodeCase> {};

// On success no message is shown; on failure exactly the expected one is.
TEST_P(CheckBarcodeCases, TheFirstFailingCheckIsShown) {
    const BarcodeCase& c = GetParam();
    Session().operatorNo = c.operatorNo;
    const bool expected = std::string(c.message).empty();
    EXPECT_EQ(CheckBarcode(c.goods, c.color, c.length, c.size), expected);
    EXPECT_EQ(MessageTexts(),
              expected ? std::vector<std::string>{} : std::vector<std::string>{c.message});
}

// The checks run in the order goods, colour, length, size. Operator 002 is told G005 does not
// exist, so goods outside what that operator may use read as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBarcodeCases,
    ::testing::Values(
        BarcodeCase{"Counted", "001", "G001", "01", "0", "M", ""},
        BarcodeCase{"NoSuchGoods", "001", "G999", "01", "0", "M", "货号[G999]不存在!"},
        BarcodeCase{"BrandNotAllowed", "002", "G005", "03", "0", "110", "货号[G005]不存在!"},
        BarcodeCase{"ColourOfNoGoods", "001", "G001", "99", "0", "M", "颜色[99]不存在!"},
        BarcodeCase{"LengthOfNoGoods", "001", "G001", "01", "9", "M", "内长[9]不存在!"},
        BarcodeCase{"SizeOutsideItsClass", "001", "G001", "01", "0", "F", "尺码[F]不存在!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each add puts one piece in its size column: L in S2, XXXL in S5. Pieces of the same box, goods,
// colour and length share one line, and the quantity sums the columns. Four adds give four
// refreshes of each kind.
TEST_F(BoxContent, PiecesOfOneGoodsColourAndLengthShareALinePerBox) {
    auto box = Callback();
    ASSERT_TRUE(AddRecord(work, "X1", "G001", "01", "0", "L"));     // S2
    ASSERT_TRUE(AddRecord(work, "X1", "G001", "01", "0", "XXXL"));  // S5
    EXPECT_EQ(Lines(), std::vector<std::string>{"X1|G001|男士纯棉衬衫|01|黑色|0||1|||1|2"});
    ASSERT_TRUE(AddRecord(work, "X1", "G001", "01", "0", "L"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"X1|G001|男士纯棉衬衫|01|黑色|0||2|||1|3"});
    // The third call sees 2: the 1 already in S2 plus this piece.
    EXPECT_EQ(box->before[2].quantity, 2) << "the 1 already in S2, plus 1";
    EXPECT_EQ(box->before[2].size, "L");
    ASSERT_TRUE(AddRecord(work, "X2", "G001", "01", "0", "L"));
    EXPECT_EQ(Lines().size(), 2u) << "another box number makes another line";
    EXPECT_EQ(titleRefreshes, 4);
    EXPECT_EQ(totalRefreshes, 4);
}

// When the callback refuses G001, the line keeps its single piece, even though the callback was
// told a quantity of 2.
TEST_F(BoxContent, ARefusedPieceChangesNothing) {
    ASSERT_TRUE(AddRecord(work, "X1", "G001", "01", "0", "L"));
    auto box = Callback();
    box->refuseGoods = "G001";
    EXPECT_FALSE(AddRecord(work, "X1", "G001", "01", "0", "L"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"X1|G001|男士纯棉衬衫|01|黑色|0||1||||1"});
    EXPECT_EQ(box->before[0].quantity, 2);
}

TEST_F(BoxContent, GoodsQuantityAddsTheSizeColumnsOfTheCurrentLine) {
    EXPECT_EQ(GetGoodsQuantity(*work.table), 0) << "no current line";
    ASSERT_TRUE(AddBoxRecord(work, "B0001"));
    work.table->MoveFirst();
    // With "2.6" in S4, the sum is 2+3+1+3 = 9, so 2.6 counts as 3.
    work.table->Collect("S4", Value("2.6"));  // a typed value counts as its whole number
    EXPECT_EQ(GetGoodsQuantity(*work.table), 2 + 3 + 1 + 3);
    work.table->MoveLast();
    work.table->MoveNext();
    // Past the last line there is no current line, so the sum is 0.
    EXPECT_EQ(GetGoodsQuantity(*work.table), 0);
}

// Dropping BoxDetail makes the whole-box read fail. The LumoError's Source carries the " -->
// AddBoxRecord[1]" trail.
TEST_F(BoxContent, DatabaseFailuresCarryTheTrail) {
    Session().Db().Execute("DROP TABLE BoxDetail");
    try {
        AddBoxRecord(work, "B0001");
        FAIL() << "no error";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Source().find(" --> AddBoxRecord[1]"), std::string::npos) << e.Source();
    }
}

// B'1 becomes B''1, and the spacing of the piece-line filter is kept exactly. CurrencyCaption
// writes thousands separators and two decimals, keeping the sign; CaptionAmount reads a caption
// back.
TEST(BoxContentSqlText, StatementAndFiltersAreSentCharacterForCharacter) {
    EXPECT_EQ(BoxContentSql::SizeQuantityFilter("G001", "01", "0"),
              "Goods_No = 'G001' AND ColorID = '01' AND Long = '0'");
    EXPECT_EQ(BoxContentSql::PieceLineFilter("B'1", "G001", "01", "0"),
              " BoxNo = 'B''1'   AND Goods_No = 'G001'   AND ColorID  = '01'   AND Long     = '0'");
    EXPECT_EQ(CurrencyCaption(1234567.5), "1,234,567.50");
    EXPECT_EQ(CurrencyCaption(-0.5), "-0.50");
    EXPECT_EQ(CaptionAmount("1,234,567.50"), 1234567.5);
}

// All ten size columns are named and summed through ISNULL, so an empty size adds 0 to Quantity.
TEST_F(BoxContent, WholeBoxStatementNamesEverySizeColumn) {
    EXPECT_EQ(
        BoxContentSql::BoxRecord("B0001"),
        "SELECT B.BoxNo, B.Goods_No, G.Goods_name, B.ColorID, GC.Color, B.Long,S1,S2,S3,S4,S5,"
        "S6,S7,S8,S9,S10 , (ISNULL(S1,0)+ISNULL(S2,0)+ISNULL(S3,0)+ISNULL(S4,0)+ISNULL(S5,0)+"
        "ISNULL(S6,0)+ISNULL(S7,0)+ISNULL(S8,0)+ISNULL(S9,0)+ISNULL(S10,0)) AS Quantity FROM "
        "BoxDetail B INNER JOIN Goods G ON B.Goods_No = G.Goods_no                  INNER JOIN "
        "vGoodsColor GC ON G.Goods_no = GC.Goods_No AND B.ColorID = GC.ColorID WHERE (B.BoxNo = "
        "'B0001')");
}

}  // namespace
