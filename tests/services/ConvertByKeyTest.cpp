// The key-driven substitution that scrambles the SoftExplain texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "DemoSession.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/ConvertByKey.h"
#include "ServicesTestSupport.h"

using namespace LumoBusiness63;

// Sorting and then finding no equal neighbours proves each of the 92 characters appears once, and
// none is a blank or a quote.
TEST(ConvertByKey, TheTableHoldsThe92PrintableCharactersOnce) {
    std::string table = ConvertTable();
    ASSERT_EQ(table.size(), 92u);
    EXPECT_EQ(table.find_first_of(" '\""), std::string::npos);
    std::sort(table.begin(), table.end());
    EXPECT_EQ(std::adjacent_find(table.begin(), table.end()), table.end());
}

TEST(ConvertByKey, ResultPositionIsKeyPositionMinusTextPosition) {
    // Built-in table: "0".."9" at 0..9, "A" at 10, "B" at 11.
    EXPECT_EQ(ConvertByKey("A", "B"), "1");
    EXPECT_EQ(ConvertByKey("B", "A"), "~");      // -1 wraps to the last character
    EXPECT_EQ(ConvertByKey("AAA", "B"), "111");  // the key repeats
}

// The result position is key minus text modulo the table size, so a second pass gives key minus
// (key minus text), which is the text position again; this holds for any key.
TEST(ConvertByKey, AppliedTwiceGivesTheTextBack) {
    const std::string text = "Standard***ABC,Pro;[x]{y}~!";
    for (const std::string& key : {SoftExplainKey(), std::string("k"), std::string("~0aZ")}) {
        const std::string once = ConvertByKey(text, key);
        EXPECT_NE(once, text);
        EXPECT_EQ(ConvertByKey(once, key), text) << key;
    }
    EXPECT_EQ(SoftExplainKey().size(), 10u);
}

TEST(ConvertByKey, KeyCharactersOutsideTheTableAddNothingButStillTakeTheirTurn) {
    // The blank pairs with the first A and yields no character, and B still pairs with the second
    // A, giving "1"; an empty key yields an empty result.
    EXPECT_EQ(ConvertByKey("AA", " B"), "1");
    EXPECT_EQ(ConvertByKey("abc", ""), "");
}

TEST(ConvertByKey, TextCharactersOutsideTheTableAreAnError) {
    // A blank and a multibyte character both lie outside the table.
    EXPECT_THROW(ConvertByKey("a b", "key"), LumoError);
    EXPECT_THROW(ConvertByKey("仓", "key"), LumoError);
}

TEST(ConvertByKey, SettingsReplaceTableAndKey) {
    std::string reversed = ConvertTable();
    std::reverse(reversed.begin(), reversed.end());
    {
        LumoTest::ScopedEnv table("LUMO_CONVERT_TABLE", reversed);
        LumoTest::ScopedEnv key("LUMO_SOFTEXPLAIN_KEY", "0123456789");
        EXPECT_EQ(ConvertTable(), reversed);
        EXPECT_EQ(SoftExplainKey(), "0123456789");
        EXPECT_EQ(ConvertByKey("A", "B"), "0");  // reversed: B at 80, A at 81, 80 - 81 wraps to "0"
    }
    // A three-character table is rejected when a conversion uses it, not when the setting is made.
    LumoTest::ScopedEnv broken("LUMO_CONVERT_TABLE", "ABC");
    EXPECT_THROW(ConvertByKey("A", "B"), LumoError);
}

using SoftExplain = LumoTest::DemoSessionTest;

// The built-in table and key must read what the business database holds.
TEST_F(SoftExplain, TheDefaultsUnscrambleTheDemoDatabasesTexts) {
    // The stored text is trimmed before conversion, since a blank lies outside the table and would
    // be an error.
    auto rs = connection->Execute("SELECT SoftExplain FROM InitTable WHERE ID = 1");
    EXPECT_EQ(ConvertByKey(TrimBlanks(rs->GetValue(0).Text()), SoftExplainKey()),
              "QORM***01,02,03");
}
