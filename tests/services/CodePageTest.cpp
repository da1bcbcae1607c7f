// Code-page conversion and the byte-width routines built on it.
#include <gtest/gtest.h>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/Utilities.h"
#include "ServicesTestSupport.h"

using namespace LumoBusiness63;

// The length counts bytes in the code page: A and 1 take one byte each and the two Chinese
// characters two each, giving 6.
TEST(CodePage, GbkIsTheDefaultAndChineseTakesTwoBytes) {
    EXPECT_EQ(CodePageName(), "GBK");
    EXPECT_EQ(ToCodePage("仓库"), "\xB2\xD6\xBF\xE2");
    EXPECT_EQ(FromCodePage("\xB2\xD6\xBF\xE2"), "仓库");
    EXPECT_EQ(CodePageLength("A仓库1"), 6u);
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarksOrFail) {
    // The literal is split after the emoji so that "b" is not read as one more hex digit of the
    // preceding escape.
    EXPECT_EQ(ToCodePage("a\xF0\x9F\x98\x80"
                         "b"),
              "a?b");  // an emoji has no GBK form
    // Unmappable::Fail turns the same character into a thrown error instead of a substitute.
    EXPECT_THROW(ToCodePage("a\xF0\x9F\x98\x80", Unmappable::Fail), LumoError);
    EXPECT_EQ(FromCodePage("a\xB2"), "a?");  // a lone lead byte
}

TEST(CodePage, TheSettingChoosesAnotherCodePage) {
    // The code page is taken from LUMO_CODEPAGE at conversion time, so setting it in the middle of
    // a test changes the next conversion.
    LumoTest::ScopedEnv big5("LUMO_CODEPAGE", "BIG5");
    EXPECT_EQ(ToCodePage("倉庫"), "\xAD\xDC\xAE\x77");
    LumoTest::ScopedEnv unknown("LUMO_CODEPAGE", "NO-SUCH-CODEPAGE");
    EXPECT_THROW(ToCodePage("x"), LumoError);
}

TEST(CodePage, Utf16RoundTrip) {
    // The explicit length 4 keeps the zero byte after A, at which a plain literal would end the
    // string.
    EXPECT_EQ(ToUtf16Le("A仓"), std::string("A\0\xD3\x4E", 4));
    EXPECT_EQ(FromUtf16Le(ToUtf16Le("仓库 ok")), "仓库 ok");
}

TEST(ByteWidth, LeftBytesCountsCodePageBytesAndNeverSplitsACharacter) {
    // A byte limit that ends inside a character stops before it: 3 bytes of 仓库ABC give only 仓 (2
    // bytes), and 2 bytes of A仓 give only A.
    struct Case {
        const char* text;
        long n;
        const char* expected;
    } cases[] = {
        {"仓库ABC", 4, "仓库"}, {"仓库ABC", 5, "仓库A"}, {"仓库ABC", 3, "仓"},
        {"仓库ABC", 0, ""},     {"AB", 10, "AB"},        {"A仓", 2, "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeftBytes(c.text, c.n), c.expected) << c.text << " " << c.n;
    // A negative byte count is refused rather than treated as zero.
    EXPECT_THROW(LeftBytes("x", -1), LumoError);
}

TEST(ByteWidth, PadLeftBytesRightAlignsTrimmedTextInBytes) {
    // Widths are in code-page bytes: 仓库 is 4 bytes, so width 6 adds two fill characters. " 7 " is
    // trimmed to "7" and filled with the first character of "0x", giving 007, and Null pads like
    // empty text.
    EXPECT_EQ(PadLeftBytes(Value("仓库"), 6, "0"), "00仓库");
    EXPECT_EQ(PadLeftBytes(Value(" 7 "), 3, "0x"), "007");
    EXPECT_EQ(PadLeftBytes(Value(12), 3, "0"), "012");
    EXPECT_EQ(PadLeftBytes(Value::Null(), 2, "*"), "**");
    EXPECT_EQ(PadLeftBytes(Value("仓库"), 4, "0"), "仓库");
}

TEST(ByteWidth, PadLeftBytesFailsWhenTheTextIsWiderThanTheWidth) {
    try {
        // 仓库 needs 4 bytes, one more than the width of 3, so it fails with error number 5 instead
        // of being cut.
        PadLeftBytes(Value("仓库"), 3, "0");
        FAIL() << "no error";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), 5);
    }
}
