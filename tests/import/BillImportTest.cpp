// The bill-line import on the demo database with real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ImportFixture.h"
#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/services/IniFiles.h"

using namespace LumoBusiness63;
using namespace LumoTest;

namespace {

// The heading row that most tests use: goods number, colour code, inner length, size and quantity.
const std::vector<std::string> Heads = {"货号", "颜色编号", "内长", "尺码", "数量"};

// The heading row comes first and the data rows are copied after it; heads is taken by value so it
// can be moved in.
Table WithHeads(std::vector<std::string> heads, const Table& rows) {
    Table t = {std::move(heads)};
    t.insert(t.end(), rows.begin(), rows.end());
    return t;
}

// "ID Goods_no Quantity" of each goods line, or the named fields.
std::vector<std::string> Lines(Recordset& rs, const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    // Only the rows the current filter shows are counted, which is why Detail() clears the filter
    // first.
    for (long r = 0; r < rs.ViewCount(); ++r) {
        std::string line;
        for (const auto& f : fields) {
            // Fields are looked up by name on every row, so the output order follows the list
            // given; a null prints as "-", which marks empty size cells in the expectations.
            const Value& v = rs.ValueAt(r, rs.Fields().IndexOf(f));
            line += (line.empty() ? "" : " ") + (v.IsNull() ? std::string("-") : v.Text());
        }
        out.push_back(line);
    }
    return out;
}

// Which size column a size fills depends on the goods: in these tests G001's M and L fill S1 and
// S2, and G002's S fills S2.
const std::vector<std::string> GoodsFields = {"OrderGoodsID", "OrderID", "Goods_No", "Quantity"};
const std::vector<std::string> DetailFields = {"OrderGoodsID", "ColorID", "Long", "S1", "S2", "S3"};

// The fixture keeps the request and the import object alive after Run, so a test can inspect the
// host record sets the import filled.
class BillImportRun : public ImportTest {
  protected:
    // Imports the table as a tab-separated file into the order; true when the window closes.
    bool Run(const Table& table, ImportRequest request) {
        request_ = std::move(request);
        import_ = std::make_unique<BillImport>(request_);
        return import_->ImportButton(
            TabChoice(TextFile("lines " + std::to_string(++files_) + ".txt", table)), view);
    }
    bool Run(const Table& table) { return Run(table, OrderRequest()); }

    Recordset& Goods() { return *request_.rsGoods; }
    Recordset& Detail() {
        // Any filter is cleared before the set is handed out, so the checks see every detail row
        // of the bill.
        request_.rsDetail->SetFilter("");
        return *request_.rsDetail;
    }

    RecordingView view;
    ImportRequest request_;
    std::unique_ptr<BillImport> import_;
    // Counts the files Run has written and supplies their numbers.
    int files_ = 0;
};

TEST_F(BillImportRun, RowsMergeIntoGoodsLinesAndSizeCellsReplacingTheBill) {
    // The demo bill has lines to begin with, so the expectations below show those lines were
    // replaced, not added to.
    ASSERT_FALSE(Dump(*OrderRequest().rsGoods).empty());  // the bill had lines before
    // 3 + 2 of one size add up; a second colour is a detail row of the same goods line; colour
    // codes keep their leading zero; line IDs follow the first row of each goods line.
    EXPECT_TRUE(Run(WithHeads(Heads, {{"G001", "01", "0", "M", "3"},
                                      {"G002", "08", "0", "S", "4"},
                                      {"G001", "01", "0", "M", "2"},
                                      {"G001", "02", "0", "L", "1"}})));
    // Rows 1, 3 and 4 share G001 and merge into one goods line with quantity 3 + 2 + 1 = 6. Line
    // IDs are the bill ID plus a three-digit sequence, numbered in the order the goods first
    // appear.
    EXPECT_EQ(Lines(Goods(), GoodsFields),
              (std::vector<std::string>{"A01000001001 A01000001 G001 6",
                                        "A01000001002 A01000001 G002 4"}));
    // Detail rows are keyed by goods line, colour and inner length. G001/01 gets M = 3 + 2 = 5 in
    // S1, G002/08 gets S = 4 in S2, and G001/02 gets L = 1 in S2.
    EXPECT_EQ(Lines(Detail(), DetailFields),
              (std::vector<std::string>{"A01000001001 01 0 5 - -", "A01000001002 08 0 - 4 -",
                                        "A01000001001 02 0 - 1 -"}));
    EXPECT_EQ(Goods().GetFilter(), "");
    // No row was refused, so no result window opens and no message appears.
    EXPECT_TRUE(view.results.empty());
    EXPECT_TRUE(ui->Messages().empty());
    ASSERT_FALSE(view.progress.empty());
    // The last progress report counts all four data rows as done out of four.
    EXPECT_EQ(view.progress.back(), std::make_pair(std::int64_t{4}, std::int64_t{4}));
}

TEST_F(BillImportRun, AFractionalQuantityIsAddedAsItIs) {
    // A host whose size columns hold fractions (the demo's hold whole numbers).
    auto local = [](const std::vector<std::pair<std::string, DataType>>& defs) {
        auto rs = std::make_shared<Recordset>();
        for (const auto& [name, type] : defs) rs->Fields().Append(name, type, 20);
        rs->Open();
        return rs;
    };
    const DataType text = DataType::VarChar, number = DataType::Double;
    auto goods = local(
        {{"OrderID", text}, {"OrderGoodsID", text}, {"Goods_No", text}, {"Quantity", number}});
    auto detail = local({{"OrderGoodsID", text},
                         {"ColorID", text},
                         {"Long", text},
                         {"S1", number},
                         {"S2", number},
                         {"S3", number}});
    // M appears twice, giving 1.5 + 1.5 = 3, and L keeps 1.25 in S2, so nothing is rounded to a
    // whole number.
    EXPECT_TRUE(Run(WithHeads(Heads, {{"G001", "01", "0", "M", "1.5"},
                                      {"G001", "01", "0", "L", "1.25"},
                                      {"G001", "01", "0", "M", "1.5"}}),
                    {.MainIDName = "OrderID",
                     .GoodsIDName = "OrderGoodsID",
                     .BillID = "A01000001",
                     .rsGoods = goods,
                     .rsDetail = detail}));
    EXPECT_EQ(Lines(*goods, {"OrderGoodsID", "Goods_No"}),
              std::vector<std::string>{"A01000001001 G001"});
    // Detail() reads request_.rsDetail, which here is the local detail set passed in above.
    EXPECT_EQ(Lines(Detail(), DetailFields),
              std::vector<std::string>{"A01000001001 01 0 3 1.25 -"});
}

TEST_F(BillImportRun, PricesOfTheBillTypeKeyTheGoodsLines) {
    // Order: 结算价 goes to BalancePrice, so two prices make two goods lines; equal ones share.
    EXPECT_TRUE(Run(WithHeads({"货号", "颜色编号", "内长", "尺码", "数量", "结算价", "零售价"},
                              {{"G001", "01", "0", "M", "1", "100", "199"},
                               {"G001", "02", "0", "M", "1", "120", "199"},
                               {"G001", "03", "0", "M", "2", "100.0", "199"}})));
    EXPECT_EQ(Lines(Goods(), {"OrderGoodsID", "BalancePrice", "UnitPrice", "Quantity"}),
              (std::vector<std::string>{"A01000001001 100 199 3", "A01000001002 120 199 1"}));
}

TEST_F(BillImportRun, RefusedRowsGoToTheResultWindowWithTheirReason) {
    Session().operatorNo = "002";  // brands LM and QS only: G005 (MX) is not the operator's
    // From the top: an unknown goods number, a number holding a quote, goods of another brand, an
    // unknown colour, an unknown inner length, an unknown size, and one valid row.
    EXPECT_TRUE(Run(WithHeads(Heads, {{"G999", "01", "0", "M", "1"},
                                      {"G'01", "01", "0", "M", "1"},
                                      {"G005", "03", "0", "100", "1"},
                                      {"G001", "99", "0", "M", "1"},
                                      {"G001", "01", "2", "M", "1"},
                                      {"G001", "01", "0", "XS", "1"},
                                      {"G001", "01", "0", "M", "7"}})));
    ASSERT_EQ(view.results.size(), 1u);
    // Each refused row keeps its file values and gains a reason. G'01 is refused with the same
    // not-found reason as G999, and so is G005, whose brand the operator lacks. The valid row does
    // not appear.
    EXPECT_EQ(
        Lines(*view.results[0], {"货号", "错误信息"}),
        (std::vector<std::string>{"G999 货号[G999]不存在", "G'01 货号[G'01]不存在",
                                  "G005 货号[G005]不存在", "G001 货号[G001]没有颜色[99]",
                                  "G001 货号[G001]没有内长[2]", "G001 货号[G001]没有尺码[XS]"}));
    // Six fields: the five file columns plus the error-message column 错误信息.
    EXPECT_EQ(view.results[0]->FieldCount(), 6);
    // Only the valid row reaches the bill, with quantity 7, and it replaces the bill's earlier
    // lines.
    EXPECT_EQ(Lines(Goods(), GoodsFields),
              (std::vector<std::string>{"A01000001001 A01000001 G001 7"}));
}

TEST_F(BillImportRun, AFileWhoseRowsAreAllRefusedEmptiesTheBill) {
    Session().operatorNo = "003";  // no brand at all
    EXPECT_TRUE(
        Run(WithHeads(Heads, {{"G001", "01", "0", "M", "1"}, {"G002", "01", "0", "S", "2"}})));
    // With every row refused, the replacement leaves both host sets empty, and the result window
    // lists both rows.
    EXPECT_EQ(Goods().RecordCount(), 0);
    EXPECT_EQ(Detail().RecordCount(), 0);
    ASSERT_EQ(view.results.size(), 1u);
    EXPECT_EQ(view.results[0]->RecordCount(), 2);
}

TEST_F(BillImportRun, AFailedImportLeavesTheHostRecordSetsAsTheyWere) {
    Table thousand = WithHeads({"货号", "颜色编号", "内长", "尺码", "数量", "等级"}, {});
    for (int i = 1; i <= 1000; ++i)
        thousand.push_back({"G001", "01", "0", "M", "1", "g" + std::to_string(i)});
    struct Case {
        const char* what;
        Table file;
        const char* line;  // the file's line in the error box
    };
    const std::vector<Case> cases = {
        {"no 数量 column",
         WithHeads({"货号", "颜色编号", "内长", "尺码"}, {{"G001", "01", "0", "M"}}), "文件第2行"},
        {"quantity too large",
         WithHeads(Heads, {{"G001", "01", "0", "M", "1"}, {"G001", "01", "0", "M", "2147483648"}}),
         "文件第3行"},
        {"the thousandth goods line", thousand, "文件第1001行"},
        {"a price that is no number",
         WithHeads({"货号", "颜色编号", "内长", "尺码", "数量", "结算价"},
                   {{"G001", "01", "0", "M", "1", "10"}, {"G002", "01", "0", "S", "1", "abc"}}),
         "文件第3行"},
    };
    for (const auto& c : cases) {
        ui->Clear();
        ImportRequest request = OrderRequest();
        // A filter is set before the import, so the test can check that the filter survives a
        // failure as well as the rows.
        request.rsDetail->SetFilter("ColorID = '01'");
        // Dump lists only the rows the filter shows, so each snapshot and comparison covers the
        // filtered view.
        const auto goodsBefore = Dump(*request.rsGoods), detailBefore = Dump(*request.rsDetail);
        EXPECT_FALSE(Run(c.file, request)) << c.what;
        EXPECT_EQ(Dump(*request.rsGoods), goodsBefore) << c.what;
        EXPECT_EQ(Dump(*request.rsDetail), detailBefore) << c.what;
        EXPECT_EQ(request.rsDetail->GetFilter(), "ColorID = '01'") << c.what;
        ASSERT_EQ(ui->Messages().size(), 1u) << c.what;
        EXPECT_EQ(ui->Messages()[0].title, "错误");
        // The error box begins with the fixed text 导入数据失败,请重试! (the import failed, please try
        // again) and names the file line where reading stopped.
        EXPECT_TRUE(ui->Messages()[0].text.starts_with("导入数据失败,请重试!"))
            << ui->Messages()[0].text;
        EXPECT_NE(ui->Messages()[0].text.find(c.line), std::string::npos) << ui->Messages()[0].text;
        // A failed import opens no result window.
        EXPECT_TRUE(view.results.empty());
    }
}

TEST_F(BillImportRun, AFileThatCannotBeReadLeavesTheBillAndSaysTheImportFailed) {
    const std::string book = dir.File("damaged.xls");
    WriteXls(book,
             {{"Sheet1",
               {{"货号", "颜色编号", "内长", "尺码", "数量"}, {"G001", "01", "0", "M", "=1"}}}});
    // Cutting the workbook to a third of its size makes it unreadable, and the resulting message
    // names OpenFile.
    std::filesystem::resize_file(book, std::filesystem::file_size(book) / 3);
    ImportRequest request = OrderRequest();
    const auto before = Dump(*request.rsGoods);
    EXPECT_FALSE(BillImport(request).ImportButton(TabChoice(book), view));
    EXPECT_EQ(Dump(*request.rsGoods), before);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_TRUE(ui->Messages()[0].text.starts_with("导入数据失败,请重试!"))
        << ui->Messages()[0].text;
    EXPECT_NE(ui->Messages()[0].text.find("OpenFile"), std::string::npos) << ui->Messages()[0].text;
}

TEST_F(BillImportRun, TheImportButtonStopsEarlyWithTheDialogsMessages) {
    const std::string good =
        TextFile("good.txt", WithHeads(Heads, {{"G001", "01", "0", "M", "1"}}));
    const std::string noSize = TextFile(
        "nosize.txt", WithHeads({"货号", "颜色编号", "内长", "数量"}, {{"G001", "01", "0", "1"}}));
    const std::string book = dir.File("book.xls");
    WriteXls(book, {{"Sheet1", {{"x"}}}});

    // Format index 2 is the one that uses splitChar, and a single space counts as no separator at
    // all.
    ImportChoice noSeparator = TabChoice(good);
    noSeparator.formatIndex = 2;
    noSeparator.splitChar = " ";
    ImportChoice noSheet = TabChoice(book);
    // The workbook holds only Sheet1, so Sheet2 cannot be found.
    noSheet.sheet = "Sheet2";
    struct Case {
        ImportChoice choice;
        const char* message;
        const char* focus;
    };
    // Each case gives its expected message and the control that gets the focus; the missing size
    // column focuses nothing.
    const std::vector<Case> cases = {{noSeparator, "请输入分隔符!", "TxtSplitChar"},
                                     {noSheet, "工作表不正确,请检查!", "TxtSheet"},
                                     {TabChoice(noSize), "文件格式不正确!", ""}};
    for (const auto& c : cases) {
        ui->Clear();
        view.focus.clear();
        ImportRequest request = OrderRequest();
        const auto before = Dump(*request.rsGoods);
        BillImport import(request);
        EXPECT_FALSE(import.ImportButton(c.choice, view)) << c.message;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(view.focus, c.focus) << c.message;
        // Every case stops before the bill is touched.
        EXPECT_EQ(Dump(*request.rsGoods), before) << c.message;
    }
}

TEST_F(BillImportRun, EveryKindOfFileImportsTheSameLines) {
    const Table rows =
        WithHeads(Heads, {{"G001", "01", "0", "M", "3"}, {"G002", "08", "0", "S", "2"}});
    Table numbers = rows;  // workbooks hold the quantities as numbers
    // The "=" prefix makes the workbook writers store the quantities as numbers instead of text.
    for (std::size_t r = 1; r < numbers.size(); ++r) numbers[r][4] = "=" + numbers[r][4];

    std::vector<ImportChoice> choices;
    ImportChoice csv = TabChoice(dir.File("lines.csv"));
    csv.formatIndex = 0;
    // A quoted, comma-separated CSV in GBK, read with format index 0.
    WriteText(csv.fileName, rows, ",", "GBK", true);
    choices.push_back(csv);
    ImportChoice semicolon = TabChoice(dir.File("lines semicolon.txt"));
    semicolon.formatIndex = 2;
    semicolon.splitChar = ";";
    WriteText(semicolon.fileName, rows, ";");
    choices.push_back(semicolon);
    ImportChoice xls = TabChoice(dir.File("lines.xls"));
    xls.sheet = "Sheet2";
    // A decoy Sheet1 comes first, so only choosing by name reaches the rows.
    WriteXls(xls.fileName, {{"Sheet1", {{"x"}}}, {"Sheet2", numbers}});
    choices.push_back(xls);
    ImportChoice xlsx = TabChoice(dir.File("lines.xlsx"));
    WriteXlsx(xlsx.fileName, {{"Sheet1", numbers}});
    choices.push_back(xlsx);
    ImportChoice dbf = TabChoice(dir.File("lines.dbf"));
    WriteDbf(dbf.fileName,
             {{"货号", 'C', 10},
              {"颜色编号", 'C', 4},
              {"内长", 'C', 4},
              {"尺码", 'C', 4},
              {"数量", 'N', 6}},
             Table(rows.begin() + 1, rows.end()), "LDID/77", "GBK");
    choices.push_back(dbf);

    for (const auto& choice : choices) {
        ui->Clear();
        // A fresh request for each kind, so every file starts from the same demo bill.
        request_ = OrderRequest();
        BillImport import(request_);
        EXPECT_TRUE(import.ImportButton(choice, view))
            << choice.fileName << " " << (MessageTexts().empty() ? "" : MessageTexts()[0]);
        EXPECT_EQ(Lines(Detail(), DetailFields),
                  (std::vector<std::string>{"A01000001001 01 0 3 - -", "A01000001002 08 0 - 2 -"}))
            << choice.fileName;
    }
}

TEST_F(BillImportRun, TextDsnNamesTheFilesFolderAndNoSchemaIniIsWritten) {
    std::filesystem::create_directories(dir.Path() / "Orders");
    const std::string path = (dir.Path() / "Orders" / "Lines.txt").string();
    WriteText(path, WithHeads(Heads, {{"G001", "01", "0", "M", "1"}}), "\t");
    // A Schema.ini already in the folder must come through the import byte for byte.
    WriteBytes((dir.Path() / "Orders" / "Schema.ini").string(), "[mine]\r\n");
    EXPECT_TRUE(BillImport(OrderRequest()).ImportButton(TabChoice(path), view));
    const std::string dsn = dir.File("Text.DSN");
    // The DSN records the file's folder in lower case with a trailing slash.
    const std::string folder = ToLowerAscii((dir.Path() / "Orders").string()) + "/";
    EXPECT_EQ(ReadIni("DefaultDir", "ODBC", dsn), folder);
    EXPECT_EQ(ReadIni("DBQ", "ODBC", dsn), folder);
    std::ifstream schema((dir.Path() / "Orders" / "Schema.ini").string());
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(schema)), std::istreambuf_iterator<char>()),
        "[mine]\r\n");
}

TEST_F(BillImportRun, ImportDataOpensNothingForAnEmptyBillAMissingSetOrAForeignType) {
    int opened = 0;
    // Counts how often the import window would be opened, and returns no window.
    EntryWindows::Register(Windows::ImportData,
                           [&opened]() -> std::shared_ptr<RequestWindow<ImportRequest>> {
                               ++opened;
                               return nullptr;
                           });
    Business business;
    auto request = OrderRequest();
    std::shared_ptr<Recordset> none;
    // A bill ID of blanks counts as empty.
    EXPECT_TRUE(business.ImportData("  ", request.rsGoods, request.rsDetail, BillType::Order));
    EXPECT_TRUE(business.ImportData("A01000001", none, request.rsDetail, BillType::Order));
    EXPECT_TRUE(business.ImportData("A01000001", request.rsGoods, none, BillType::Order));
    // A back-to-factory bill is not a type this import serves, so nothing opens.
    EXPECT_TRUE(business.ImportData("F01000001", request.rsGoods, request.rsDetail,
                                    BillType::ScBackFactory));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(ui->Messages().empty());
    // The factory is removed again so it does not outlive this test.
    EntryWindows::Unregister("frmImportData");
}

TEST_F(BillImportRun, InsertDictQuotesItsValues) {
    // The single quote in O'Neil is doubled inside the SQL literal, and the insert runs only when
    // the value is not already present.
    EXPECT_EQ(ImportFront::InsertDictSql("DictPart", "Part", "O'Neil"),
              "IF NOT Exists(SELECT * FROM [DictPart] WHERE [Part]='O''Neil')   INSERT INTO "
              "[DictPart]([Part]) VALUES('O''Neil')");
    // The value is inserted twice, but the existence check leaves one row.
    ImportFront::InsertDict("DictPart", "Part", "O'Neil");
    ImportFront::InsertDict("DictPart", "Part", "O'Neil");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DictPart WHERE Part = 'O''Neil'").Text(), "1");
}

}  // namespace
