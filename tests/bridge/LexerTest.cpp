// The quick literal scan keys the translation cache, so it must find exactly the literals of
// the full token pass; a difference would bind one literal's value in another's place.
#include <gtest/gtest.h>

#include "TsqlLexer.h"

namespace LumoBusiness63::Tsql {
namespace {

TEST(LiteralScan, FindsWhatTheTokenPassFinds) {
    // The texts cover N strings, doubled quotes and empty strings; N quotes after an identifier, a
    // variable, brackets or double quotes; digits inside names and malformed exponents; line and
    // nested block comments holding quotes and numbers; and minus or slash next to comment
    // starters.
    const char* texts[] = {
        "SELECT * FROM Boxes WHERE (BoxNo = 'B0001')",
        "SELECT N'全部', n'x', 'it''s', '' FROM t",
        "SELECT xN'a', @N'b', [N'c'], \"N'd'\" FROM t",
        "SELECT S1, AS2, ##A1B2C3D4E5.S3, 1, 2.5, .5, 1e3, 1e, 080500 FROM t -- 'no' 5\n WHERE a = "
        "7",
        "SELECT /* 'no' /* nested 5 */ 6 */ 'yes' /* */",
        "EXECUTE @ReturnCode = msdb.dbo.sp_add_jobstep @step_id = 1, @command = N'BACKUP "
        "''D:\\x.bak''',",
        "SELECT t.5, a-1, a--1\n, b/2, c/*3*/",
        "UPDATE ##B SET ID = 'A01000008' + REPLACE(STR(NEWID,3),' ','0')",
    };
    for (const char* text : texts) {
        std::vector<Literal> quick;
        std::string skeleton;
        LexLiterals(text, quick, skeleton);
        // For each text the quick scan and the full pass must agree on the skeleton and on each
        // literal's bounds, kind and value, in the same order.
        const LexResult full = Lex(text);
        EXPECT_EQ(skeleton, full.skeleton) << text;
        // ASSERT ends this text before the loop could index past the end of the shorter list.
        ASSERT_EQ(quick.size(), full.literals.size()) << text;
        for (std::size_t i = 0; i < quick.size(); ++i) {
            EXPECT_EQ(quick[i].begin, full.literals[i].begin) << text;
            EXPECT_EQ(quick[i].end, full.literals[i].end) << text;
            EXPECT_EQ(quick[i].kind, full.literals[i].kind) << text;
            EXPECT_EQ(quick[i].value, full.literals[i].value) << text;
        }
    }
}

TEST(LiteralScan, UnclosedQuotesAreErrors) {
    // An unclosed string, bracket or block comment must throw from both passes, so neither hands
    // back a partial literal list.
    for (const char* text : {"SELECT 'abc", "SELECT [abc", "SELECT /* abc"}) {
        std::vector<Literal> quick;
        std::string skeleton;
        EXPECT_ANY_THROW(LexLiterals(text, quick, skeleton)) << text;
        EXPECT_ANY_THROW(Lex(text)) << text;
    }
}

}  // namespace
}  // namespace LumoBusiness63::Tsql
