// The collector file contract: reading (code page or UTF-8 with a byte-order mark, quotes,
// ragged lines, bad bytes) and the rewrite after OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LumoBusiness63/scanentry/CollectorFile.h"
#include "LumoBusiness63/services/CodePage.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

namespace {

using Records = std::vector<std::vector<std::string>>;

// Each test gets a temporary folder of its own; Write and Bytes use binary streams so that CR LF
// pairs and encoded bytes reach the reader, and come back from the rewrite, exactly as given.
class CollectorFileTest : public ::testing::Test {
  protected:
    // Writes the bytes unchanged and returns the full path; a second call with the same name
    // overwrites the earlier file.
    std::string Write(const std::string& bytes, const std::string& name = "Box.txt") {
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Reads the whole file byte for byte, so the rewrite tests can compare quotes, separators and
    // line breaks exactly.
    std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    LumoTest::TempDir dir;
};

struct ReadCase {
    const char* name;
    // The test checks for the byte-order mark EF BB BF: with it the text is written as it stands
    // and Utf8WithBom is expected, without it the text is converted with ToCodePage and CodePage
    // is expected.
    std::string utf8Text;  // written in the code page unless it starts with the byte-order mark
    std::vector<std::string> names;
    Records records;
};

class ReadsTheContract : public CollectorFileTest,
                         public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadsTheContract, NamesAndValues) {
    const ReadCase& c = GetParam();
    const bool utf8 = c.utf8Text.starts_with("\xEF\xBB\xBF");
    const CollectorFile file = ReadCollectorFile(Write(utf8 ? c.utf8Text : ToCodePage(c.utf8Text)));
    EXPECT_EQ(file.encoding, utf8 ? CollectorEncoding::Utf8WithBom : CollectorEncoding::CodePage);
    EXPECT_EQ(file.names, c.names);
    EXPECT_EQ(file.records, c.records);
}

// Together the cases fix the reading rules: LF and CR LF both end a line; a quoted value drops its
// quotes and turns doubled quotes into one, even after a blank that follows the comma; unquoted
// values keep their blanks; names are unquoted and trimmed; short lines are padded with empty
// strings; empty or blank-only lines are skipped; a missing last line break is fine; an empty file
// gives no names and no records.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadsTheContract,
    ::testing::Values(ReadCase{"PlainCrLf",
                               "箱号,备注\r\nB0001,第一箱\r\nB0002,\r\n",
                               {"箱号", "备注"},
                               {{"B0001", "第一箱"}, {"B0002", ""}}},
                      ReadCase{"TheRewritesForm",
                               "箱号,备注\r\n\"B0001\", \"a, \"\"b\"\"\"\r\n",
                               {"箱号", "备注"},
                               {{"B0001", "a, \"b\""}}},
                      ReadCase{"UnquotedKeepsItsBlanks", "箱号\nB0001 \n", {"箱号"}, {{"B0001 "}}},
                      ReadCase{"ShortLinesAreFilledBlankLinesSkipped",
                               "箱号,货号,备注\n\nB0001\n  \nB0002,G001\n",
                               {"箱号", "货号", "备注"},
                               {{"B0001", "", ""}, {"B0002", "G001", ""}}},
                      ReadCase{"QuotedAndTrimmedNames",
                               "\"箱号\" , 备注 \nB0001,x\n",
                               {"箱号", "备注"},
                               {{"B0001", "x"}}},
                      ReadCase{"Utf8WithByteOrderMark",
                               "\xEF\xBB\xBF箱号,颜色\r\nB0001,红€\r\n",
                               {"箱号", "颜色"},
                               {{"B0001", "红€"}}},
                      ReadCase{"NoLastLineBreak", "箱号\r\nB0001", {"箱号"}, {{"B0001"}}},
                      ReadCase{"EmptyFile", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike ReadCase, the bytes are written exactly as given, so a case can mix converted text with
// raw bytes.
struct BadCase {
    const char* name;
    std::string bytes;
    const char* problem;
};

class RefusesMalformedLines : public CollectorFileTest,
                              public ::testing::WithParamInterface<BadCase> {};

// The read must throw CollectorFormatError; returning normally fails the test, and the message
// must name the line.
TEST_P(RefusesMalformedLines, NamingTheLine) {
    const BadCase& c = GetParam();
    try {
        ReadCollectorFile(Write(c.bytes));
        FAIL() << "read without complaint";
    } catch (const CollectorFormatError& e) {
        EXPECT_EQ(e.Problem(), c.problem);
        EXPECT_EQ(e.Number(), CollectorFormatErrorNumber);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusesMalformedLines,
    ::testing::Values(
        BadCase{"UnbalancedQuote", ToCodePage("箱号\r\nB0001\r\n\"B0002\r\nB0003\r\n"),
                "第3行的双引号不成对"},
        BadCase{"TextAfterClosingQuote", ToCodePage("箱号,x\r\n\"B0001\"9,1\r\n"),
                "第2行的双引号不成对"},
        BadCase{"QuoteInTheHeader", ToCodePage("\"箱号\r\nB0001\r\n"), "第1行的双引号不成对"},
        BadCase{"MoreValuesThanNames", ToCodePage("箱号,货号\r\nB0001,G001\r\nB0002,G001,01\r\n"),
                "第3行的值比标题行多"},
        BadCase{"ByteNotInTheCodePage", ToCodePage("箱号\r\nB0001\r\n") + "B\x80\xFF" + "2\r\n",
                "第3行含有不是GBK编码的字节"},
        BadCase{"BadUtf8AfterByteOrderMark",
                "\xEF\xBB\xBF箱号\nB0001\nB\xC3"
                "0\n",
                "第3行含有不是UTF-8编码的字节"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is caught as the base LumoError with number 53, not as a CollectorFormatError.
TEST_F(CollectorFileTest, AMissingFileIsAnErrorOfItsOwn) {
    try {
        ReadCollectorFile(dir.File("none.txt"));
        FAIL();
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), 53);
    }
}

// CollectedLines gives one field per file column followed by TAG, so with two columns TAG sits at
// index 2; it is found here as "Tag", and every line starts with 0 in it.
TEST_F(CollectorFileTest, CollectedLinesCarryTheFileColumnsThenTag) {
    const CollectorFile file =
        ReadCollectorFile(Write(ToCodePage("箱号,备注\r\nB0001,x\r\nB0002,y\r\n")));
    auto lines = CollectedLines(file);
    ASSERT_EQ(lines->FieldCount(), 3);
    EXPECT_EQ(lines->FieldDefinition(2).name, "TAG");
    EXPECT_EQ(lines->RecordCount(), 2);
    lines->MoveFirst();
    EXPECT_EQ(lines->Collect("箱号").Text(), "B0001");
    EXPECT_EQ(lines->Collect("Tag").Whole(), 0);
}

// Setting Tag to 1 and calling Update marks B0001 as taken. The rewrite writes the header, then
// only the untaken lines, each value quoted, with ", " between values and inner quotes doubled.
// The old bytes are kept as path + ".txt".
TEST_F(CollectorFileTest, TheRewriteKeepsTheUntakenLinesAndACopyOfTheOldFile) {
    const std::string original =
        ToCodePage("箱号,备注\r\nB0001,x\r\nB0002,他说\"好\"\r\nB0003,z\r\n");
    const std::string path = Write(original);
    const CollectorFile file = ReadCollectorFile(path);
    auto lines = CollectedLines(file);
    lines->MoveFirst();
    lines->Collect("Tag", Value(1));  // B0001 was taken
    lines->Update();
    RewriteCollectorFile(path, file.encoding, *lines);
    EXPECT_EQ(Bytes(path),
              ToCodePage("箱号,备注\r\n\"B0002\", \"他说\"\"好\"\"\"\r\n\"B0003\", \"z\"\r\n"));
    EXPECT_EQ(Bytes(path + ".txt"), original);
    EXPECT_EQ(ReadCollectorFile(path).records, (Records{{"B0002", "他说\"好\""}, {"B0003", "z"}}))
        << "the rewritten file reads back as it was";
    EXPECT_EQ(lines->GetFilter(), "") << "the collected lines keep their own filter";
}

// A heading with a comma or a quote written bare reads back as other columns; the rewrite
// quotes it so that names and values come back exactly as they were read.
TEST_F(CollectorFileTest, TheRewriteReadsBackExactlyWithCommasAndQuotesInHeadings) {
    // The second and third headings hold a comma and quotes, so they only keep their meaning
    // because they are quoted.
    const std::string path =
        Write(ToCodePage("箱号,\"备注,说明\",\"他说\"\"好\"\"\",数量\r\n"
                         "B0001,\"a,b\", x ,1\r\nB0002,\"\",\"y\"\"\",2\r\n"));
    const CollectorFile file = ReadCollectorFile(path);
    ASSERT_EQ(file.names, (std::vector<std::string>{"箱号", "备注,说明", "他说\"好\"", "数量"}));
    auto lines = CollectedLines(file);
    // Nothing is tagged, so every line is written back.
    RewriteCollectorFile(path, file.encoding, *lines);
    const CollectorFile back = ReadCollectorFile(path);
    EXPECT_EQ(back.names, file.names);
    EXPECT_EQ(back.records, file.records);
    const std::string bytes = Bytes(path);
    // Only the header up to its first CR is compared: plain names stay bare, and the others are
    // quoted with their inner quotes doubled.
    EXPECT_EQ(bytes.substr(0, bytes.find('\r')),
              ToCodePage("箱号,\"备注,说明\",\"他说\"\"好\"\"\",数量"))
        << "plain headings stay bare";
}

// The byte-order mark and the UTF-8 bytes are kept rather than converted to the code page.
TEST_F(CollectorFileTest, AUtf8FileIsRewrittenInUtf8) {
    const std::string path = Write("\xEF\xBB\xBF箱号\r\nB0001€\r\n");
    const CollectorFile file = ReadCollectorFile(path);
    auto lines = CollectedLines(file);
    RewriteCollectorFile(path, file.encoding, *lines);
    EXPECT_EQ(Bytes(path), "\xEF\xBB\xBF箱号\r\n\"B0001€\"\r\n");
}

// With i running from 0 to 99999, the last generated line is BX1099999 at index 99999; the extra
// 20000-character line at index 100000 must come back at full length.
TEST_F(CollectorFileTest, AHundredThousandLinesAreReadWhole) {
    std::string text = "箱号,备注\r\n";
    for (int i = 0; i < 100000; ++i)
        text += "BX" + std::to_string(1000000 + i) + ",第" + std::to_string(i) + "行\r\n";
    text += std::string(20000, 'L') + ",长\r\n";  // one very long line
    const CollectorFile file = ReadCollectorFile(Write(ToCodePage(text)));
    ASSERT_EQ(file.records.size(), 100001u);
    EXPECT_EQ(file.records[99999], (std::vector<std::string>{"BX1099999", "第99999行"}));
    EXPECT_EQ(file.records.back()[0].size(), 20000u);
}

}  // namespace
