// The import readers on real files: delimited text, .xls, .xlsx and dBASE tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ImportFiles.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/ImportReader.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;
using namespace LumoTest;

namespace {

// The headings of a record set.
std::vector<std::string> Headings(Recordset& rs) {
    std::vector<std::string> names;
    for (int i = 0; i < rs.FieldCount(); ++i) names.push_back(rs.FieldDefinition(i).name);
    return names;
}

// Every record as text, nulls shown as "<null>".
Table Rows(Recordset& rs) {
    Table rows;
    for (long r = 0; r < rs.ViewCount(); ++r) {
        std::vector<std::string> row;
        for (int f = 0; f < rs.FieldCount(); ++f) {
            const Value& v = rs.ValueAt(r, f);
            row.push_back(v.IsNull() ? "<null>" : v.Text());
        }
        rows.push_back(row);
    }
    return rows;
}

// Returns the number of a thrown LumoError, or 0 when nothing is thrown; any other exception
// passes through.
std::int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const LumoError& e) {
        return e.Number();
    }
    return 0;
}

// The rows include a blank inner length, a value with a comma and a space, and a fractional
// quantity.
const Table BillLines = {
    {"货号", "颜色编号", "内长", "尺码", "数量"},
    {"G001", "01", "", "S", "3"},
    {"G001", "01", "", "M", "2"},
    {"G002", "红, 深", "72", "L", "1.5"},
};

class ImportReaders : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(ImportReaders, KindOfFileComesFromTheEndOfItsName) {
    const std::vector<std::pair<std::string, ImportFileKind>> cases = {
        {"data.XLS", ImportFileKind::Spreadsheet}, {"data.xlsx", ImportFileKind::Spreadsheet},
        {"data.dbf", ImportFileKind::DBase},       {"DATA.DBF", ImportFileKind::DBase},
        {"data.csv", ImportFileKind::Text},        {"data.txt", ImportFileKind::Text},
        {"data.dat", ImportFileKind::Text},        {"", ImportFileKind::Text},
    };
    // The kind comes from the extension regardless of case; any other name, the empty one
    // included, counts as text.
    for (const auto& [path, kind] : cases) EXPECT_EQ(ImportKindOfPath(path), kind) << path;
}

TEST_F(ImportReaders, ThreeTextFormatsAndASemicolonGiveTheSameRows) {
    struct Case {
        const char* file;
        TextFormat format;
        std::string separator;  // as written
        std::string chosen;     // as the dialog passes it
        bool quote;
    };
    // The comma and bar cases quote every value so 红, 深 keeps its comma; the tab and semicolon
    // files need no quotes, since no value holds those characters.
    const std::vector<Case> cases = {
        {"lines.csv", TextFormat::Csv, ",", "", true},
        {"lines.txt", TextFormat::Tab, "\t", "", false},
        {"lines semi.txt", TextFormat::Delimited, ";", ";", false},
        {"lines bar.txt", TextFormat::Delimited, "|", "|", true},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.file);
        WriteText(path, BillLines, c.separator, "GBK", c.quote);
        auto rs = MakeTextReader(c.format, c.chosen)->Read(path);
        EXPECT_EQ(Headings(*rs), BillLines[0]) << c.file;
        // The blank inner length reads back as null, not as an empty string.
        EXPECT_EQ(Rows(*rs), (Table{{"G001", "01", "<null>", "S", "3"},
                                    {"G001", "01", "<null>", "M", "2"},
                                    {"G002", "红, 深", "72", "L", "1.5"}}))
            << c.file;
        // Rows read from a file are read-only, and adding a row throws.
        EXPECT_EQ(rs->GetLockType(), LockType::ReadOnly);
        EXPECT_THROW(rs->AddNew(), LumoError);
    }
}

TEST_F(ImportReaders, CsvQuotesHoldSeparatorsQuotesAndLineBreaks) {
    const std::string path = dir.File("quoted.csv");
    // A comma, doubled quotes and a line feed sit inside quotes; the blank line is skipped, the
    // last line ends in a bare LF, and the empty middle cell becomes null.
    WriteBytes(path, "A,B,C\r\n\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n\r\nplain,,last\n");
    auto rs = MakeTextReader(TextFormat::Csv)->Read(path);
    EXPECT_EQ(Rows(*rs), (Table{{"x,y", "say \"hi\"", "two\nlines"}, {"plain", "<null>", "last"}}));
}

TEST_F(ImportReaders, TextIsReadInTheConfiguredCodePageOrAsUtf8WithAByteOrderMark) {
    for (const std::string page : {"GBK", "UTF-8-BOM"}) {
        const std::string path = dir.File("page.txt");
        WriteText(path, BillLines, "\t", page);
        auto rs = MakeTextReader(TextFormat::Tab)->Read(path);
        EXPECT_EQ(Headings(*rs), BillLines[0]) << page;
        EXPECT_EQ(rs->ValueAt(2, 1).Text(), "红, 深") << page;
    }
    // Another code page when the caller names one.
    const std::string path = dir.File("big5.csv");
    WriteText(path, {{"貨號"}, {"紅"}}, ",", "BIG5");
    // The third argument names the code page, which replaces the configured GBK.
    auto rs = MakeTextReader(TextFormat::Csv, "", "BIG5")->Read(path);
    EXPECT_EQ(Headings(*rs), std::vector<std::string>{"貨號"});
    EXPECT_EQ(rs->ValueAt(0, 0).Text(), "紅");
}

TEST_F(ImportReaders, GuessedTypesNeverChangeOrLoseAValue) {
    Table t = {{"Code", "Whole", "Fraction", "Late"}};
    for (int i = 0; i < 30; ++i) {
        // "Late" holds whole numbers for 25 lines, then text that does not fit.
        const std::string late =
            i < 25 ? std::to_string(i) : (i == 26 ? "" : "n/a" + std::to_string(i));
        // Only row 0 has the leading zero in 001, and that alone keeps the whole Code column as
        // text.
        t.push_back({i == 0 ? "001" : std::to_string(i), std::to_string(i * 10), "1.5", late});
    }
    const std::string path = dir.File("types.csv");
    WriteText(path, t, ",");
    auto rs = MakeTextReader(TextFormat::Csv)->Read(path);
    EXPECT_TRUE(IsTextType(rs->FieldDefinition(0).type));  // "001" keeps its text
    EXPECT_EQ(rs->FieldDefinition(1).type, DataType::Integer);
    EXPECT_EQ(rs->FieldDefinition(2).type, DataType::Double);
    // Late is typed as Integer from its early rows, yet the text values that follow are still
    // returned as they are.
    EXPECT_EQ(rs->FieldDefinition(3).type, DataType::Integer);
    EXPECT_EQ(rs->ValueAt(0, 0), Value("001"));
    EXPECT_EQ(rs->ValueAt(3, 1), Value(30));
    EXPECT_EQ(rs->ValueAt(3, 2), Value(1.5));
    EXPECT_EQ(rs->ValueAt(25, 3), Value("n/a25"));  // after line 25: its text, not null
    EXPECT_TRUE(rs->ValueAt(26, 3).IsNull());       // an empty value stays empty
    EXPECT_EQ(rs->ValueAt(29, 3), Value("n/a29"));

    // Forms a number would not write back the same way stay text.
    WriteText(path, {{"A", "B", "C", "D"}, {"1.50", "+3", " 4", "1e5"}}, ",");
    rs = MakeTextReader(TextFormat::Csv)->Read(path);
    EXPECT_EQ(Rows(*rs), (Table{{"1.50", "+3", " 4", "1e5"}}));
    for (int f = 0; f < 4; ++f) EXPECT_TRUE(IsTextType(rs->FieldDefinition(f).type)) << f;
}

TEST_F(ImportReaders, BlankAndRepeatedHeadingsGetNamesOfTheirOwn) {
    const std::string path = dir.File("heads.csv");
    WriteBytes(path, "A,,a,B\r\n1,2,3,\r\n");
    auto rs = MakeTextReader(TextFormat::Csv)->Read(path);
    // A blank heading is named after its position (F2 for the second column), and "a" clashes with
    // "A" regardless of case, so it becomes "a1".
    EXPECT_EQ(Headings(*rs), (std::vector<std::string>{"A", "F2", "a1", "B"}));
}

TEST_F(ImportReaders, ProgressEndsWithAllLinesRead) {
    Table t = {{"N"}};
    for (int i = 0; i < 2500; ++i) t.push_back({std::to_string(i)});
    const std::string path = dir.File("long.txt");
    WriteText(path, t, "\t");
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    // The callback receives lines done and total lines.
    MakeTextReader(TextFormat::Tab)->Read(path, [&](std::int64_t d, std::int64_t n) {
        calls.emplace_back(d, n);
    });
    ASSERT_GE(calls.size(), 3u);
    // The first report is 0 of 2500 and the last 2500 of 2500; there is at least one report in
    // between.
    EXPECT_EQ(calls.front(), std::make_pair(std::int64_t{0}, std::int64_t{2500}));
    EXPECT_EQ(calls.back(), std::make_pair(std::int64_t{2500}, std::int64_t{2500}));
}

TEST_F(ImportReaders, XlsSheetIsChosenByNameAndKeepsTextAndNumbers) {
    const std::string path = dir.File("order lines.xls");
    WriteXls(path, {{"Sheet1", {{"other"}, {"x"}}},
                    {"Sheet2",
                     {{"货号", "颜色编号", "数量"}, {"001", "01", "=3"}, {"G002", "红", "=1.5"}}}});
    // "sheet2" finds Sheet2, so the sheet name is matched regardless of case.
    auto rs = MakeXlsReader("sheet2")->Read(path);
    EXPECT_EQ(Headings(*rs), (std::vector<std::string>{"货号", "颜色编号", "数量"}));
    EXPECT_EQ(Rows(*rs), (Table{{"001", "01", "3"}, {"G002", "红", "1.5"}}));
    // The text "001" keeps its leading zero, while the numeric cells give a Double column.
    EXPECT_EQ(rs->FieldDefinition(2).type, DataType::Double);

    // A sheet that does not exist raises SyntaxError, not BadFile.
    EXPECT_EQ(ErrorOf([&] { MakeXlsReader("Sheet3")->Read(path); }), ErrorNumber::SyntaxError);
}

TEST_F(ImportReaders, DamagedOrForeignFilesAreBadFilesNotCrashes) {
    const std::string good = dir.File("good.xls");
    WriteXls(good, {{"Sheet1", {{"A"}, {"1"}}}});
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A truncated .xls, text under .xls and .xlsx names, an empty file, and a dBASE file of only
    // four bytes.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"cut.xls", bytes.substr(0, bytes.size() / 2)},
        {"text.xls", "A,B\r\n1,2\r\n"},
        {"empty.xls", ""},
        {"text.xlsx", "A,B\r\n1,2\r\n"},
        {"short.dbf", "\x03\x7c\x01\x01"},
    };
    for (const auto& [name, content] : files) {
        const std::string path = dir.File(name);
        WriteBytes(path, content);
        ImportSource source;
        source.path = path;
        source.kind = ImportKindOfPath(path);
        EXPECT_EQ(ErrorOf([&] { ReadImportSource(source); }), ErrorNumber::BadFile) << name;
    }
    // A file that does not exist is also a BadFile.
    EXPECT_EQ(ErrorOf([&] { MakeTextReader(TextFormat::Csv)->Read(dir.File("missing.csv")); }),
              ErrorNumber::BadFile);
}

TEST_F(ImportReaders, XlsxReadsSharedAndInlineStringsAndNumbers) {
    for (const bool inlineStrings : {false, true}) {
        const std::string path = dir.File(inlineStrings ? "inline.xlsx" : "shared.xlsx");
        WriteXlsx(
            path,
            {{"Sheet1", {{"x"}}},
             {"Sheet2", {{"货号", "尺码", "数量"}, {"001", "S", "=3"}, {"G002", "", "=1.5"}}}},
            inlineStrings);
        ImportSource source;
        source.path = path;
        source.kind = ImportFileKind::Spreadsheet;
        source.sheet = "Sheet2";
        auto rs = ReadImportSource(source);
        EXPECT_EQ(Headings(*rs), (std::vector<std::string>{"货号", "尺码", "数量"})) << path;
        EXPECT_EQ(Rows(*rs), (Table{{"001", "S", "3"}, {"G002", "<null>", "1.5"}})) << path;
        // A missing sheet in an .xlsx also raises SyntaxError.
        EXPECT_EQ(ErrorOf([&] { MakeXlsxReader("Nope")->Read(path); }), ErrorNumber::SyntaxError);
    }
}

TEST_F(ImportReaders, DbfTextIsReadInTheTablesCodePage) {
    const std::vector<DbfField> fields = {{"货号", 'C', 10}, {"数量", 'N', 6}, {"价格", 'N', 8, 2}};
    const Table rows = {{"001", "3", "12.50"}, {"红色", "", "1.5"}};
    // The language driver byte, a .cpg file, and neither (the configured code page).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LDID/77", "GBK"}, {"UTF-8", "UTF-8"}, {"", "GBK"}};
    int n = 0;
    for (const auto& [named, text] : cases) {
        const std::string path = dir.File("t" + std::to_string(++n) + ".dbf");
        WriteDbf(path, fields, rows, named, text);
        auto rs = MakeDbfReader()->Read(path);
        EXPECT_EQ(Headings(*rs), (std::vector<std::string>{"货号", "数量", "价格"})) << named;
        // 12.50 reads back as 12.5, and the empty quantity as null.
        EXPECT_EQ(Rows(*rs), (Table{{"001", "3", "12.5"}, {"红色", "<null>", "1.5"}})) << named;
        // An 'N' field without decimals is read as Integer.
        EXPECT_EQ(rs->FieldDefinition(1).type, DataType::Integer);
    }
}

TEST_F(ImportReaders, DbfWhoseHeaderPromisesMoreThanItHoldsIsABadFile) {
    const std::string cut = dir.File("cut.dbf");
    WriteDbf(cut, {{"A", 'C', 10}}, {{"one"}, {"two"}, {"three"}}, "LDID/77", "GBK");
    // With 12 bytes cut off, the header counts more records than the file holds.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 12);
    EXPECT_EQ(ErrorOf([&] { MakeDbfReader()->Read(cut); }), ErrorNumber::BadFile);

    // A record length too short for the fields it declares.
    const std::string narrow = dir.File("narrow.dbf");
    WriteDbf(narrow, {{"A", 'C', 10}, {"B", 'C', 10}}, {{"one", "two"}}, "LDID/77", "GBK");
    std::fstream f(narrow, std::ios::in | std::ios::out | std::ios::binary);
    // In a dBASE header, bytes 10 and 11 hold the record length in little-endian order. Writing 11
    // leaves too little room for two 10-wide fields plus the deletion flag, which need 21 bytes.
    f.seekp(10);
    f.put(static_cast<char>(11));
    f.put(0);
    f.close();
    EXPECT_EQ(ErrorOf([&] { MakeDbfReader()->Read(narrow); }), ErrorNumber::BadFile);
}

}  // namespace

namespace {

// The sample files of demo-data/import hold the same lines in three kinds of file.
TEST(ImportSamples, TheShippedOrderLinesReadAlikeInEveryKind) {
    // The build provides the path to the sample folder.
    const std::string folder = LUMO_IMPORT_SAMPLES;
    struct Case {
        std::string file;
        TextFormat format;
    };
    std::vector<Table> read;
    for (const Case& c : std::vector<Case>{{"order-lines.csv", TextFormat::Csv},
                                           {"order-lines-gbk.txt", TextFormat::Tab},
                                           {"order-lines.xls", TextFormat::Csv}}) {
        ImportSource source;
        source.path = folder + "/" + c.file;
        // The kind comes from each file's extension, so the .xls file is read as a spreadsheet.
        source.kind = ImportKindOfPath(source.path);
        source.format = c.format;
        auto rs = ReadImportSource(source);
        EXPECT_EQ(Headings(*rs),
                  (std::vector<std::string>{"货号", "颜色编号", "内长", "尺码", "数量", "结算价"}));
        read.push_back(Rows(*rs));
    }
    // Ten data rows, and all three files must give the same rows.
    ASSERT_EQ(read[0].size(), 10u);
    EXPECT_EQ(read[1], read[0]);
    EXPECT_EQ(read[2], read[0]);
}

}  // namespace
