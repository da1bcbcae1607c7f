/*
 * Checks Value's conversions: loose reading of numbers out of text, half-to-even rounding in
 * Whole, and the text forms of doubles, currency and dates. It also covers date parsing that
 * rejects impossible dates and strict conversions that throw TypeMismatch or Overflow. Text
 * comparison is checked to ignore case and trailing blanks. A final test checks that LumoError
 * gathers its call trail in order.
 */
#include <gtest/gtest.h>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Value.h"

using namespace LumoBusiness63;

// NumericValueOfText reads as much of a leading number as it can and returns 0 when there is none.
// Blanks inside the number are skipped ("1 2 3" gives 123), &H and &O prefixes give hex and octal,
// and reading stops at a second dot, a comma or an exponent with no digits.
TEST(Value, NumericValueOfTextReadsLeadingNumber) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"12", 12}, {"  12abc", 12}, {"1 2 3", 123}, {"-3.5kg", -3.5}, {"abc", 0},
        {"", 0},    {"1e3", 1000},   {"&HFF", 255},  {"&O17", 15},     {".5", 0.5},
        {"+7", 7},  {"1.2.3", 1.2},  {"3e", 3},      {"12,5", 12},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NumericValueOfText(c.text), c.expected) << c.text;
}

// Exact halves go to the even neighbour: 2.5 gives 2, -3.5 gives -4. Text is read as a number
// first, and text that is not a number, as well as Null, gives 0.
TEST(Value, WholeRoundsHalvesToEven) {
    struct Case {
        double in;
        long long out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.51, 3}};
    for (const auto& c : cases) EXPECT_EQ(Value(c.in).Whole(), c.out) << c.in;
    EXPECT_EQ(Value("2.5").Whole(), 2);
    EXPECT_EQ(Value("abc").Whole(), 0);
    EXPECT_EQ(Value::Null().Whole(), 0);
}

TEST(Value, TextForms) {
    // A double prints in the shortest form that reads back the same value. Currency prints its
    // 10000-scaled amount without trailing zeros, so 12345 gives 1.2345 and 20000 gives 2.
    EXPECT_EQ(Value(0.1 + 0.2).Text(), "0.30000000000000004");
    EXPECT_EQ(Value(5.0).Text(), "5");
    EXPECT_EQ(Value(-0.25).Text(), "-0.25");
    EXPECT_EQ(Value(1234567.0).Text(), "1234567");
    EXPECT_EQ(Value(Currency{12345}).Text(), "1.2345");
    EXPECT_EQ(Value(Currency{-5000}).Text(), "-0.5");
    EXPECT_EQ(Value(Currency{20000}).Text(), "2");
    EXPECT_EQ(Value(true).Text(), "True");
    EXPECT_EQ(Value::Null().Text(), "");
    // A date at midnight prints without a time part.
    EXPECT_EQ(Value(DateTime::FromParts(2024, 3, 1)).Text(), "2024-03-01");
    EXPECT_EQ(Value(DateTime::FromParts(2024, 3, 1, 13, 5, 9)).Text(), "2024-03-01 13:05:09");
}

TEST(Value, DateParsing) {
    // 2024 is a leap year, so February 29 parses, while 2023-02-29, month 13 and hour 25 are
    // rejected. A midnight time counts as no time.
    auto d = DateTime::Parse("2024-02-29 23:59:58.5");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Year(), 2024);
    EXPECT_EQ(d->Month(), 2);
    EXPECT_EQ(d->Day(), 29);
    EXPECT_EQ(d->Second(), 58);
    EXPECT_EQ(d->Millisecond(), 500);
    EXPECT_EQ(DateTime::Parse("8/24/1995")->DateText(), "1995-08-24");
    EXPECT_EQ(DateTime::Parse("1899-12-30")->DateText(), "1899-12-30");
    EXPECT_FALSE(DateTime::Parse("2023-02-29"));
    EXPECT_FALSE(DateTime::Parse("2024-13-01"));
    EXPECT_FALSE(DateTime::Parse("hello"));
    EXPECT_FALSE(DateTime::Parse("2024-01-01 25:00"));
    EXPECT_EQ(DateTime::Parse("2024-01-01 00:00:00")->HasTime(), false);
}

TEST(Value, StrictConversionsFailWithTypeMismatch) {
    EXPECT_THROW(Value("12abc").ToDouble(), LumoError);
    EXPECT_EQ(Value(" 1,234.5 ").ToDouble(), 1234.5);
    EXPECT_EQ(Value("2147483647").ToLong(), 2147483647);
    try {
        (void)Value("2147483648").ToLong();
        FAIL() << "no overflow";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::Overflow);
    }
    EXPECT_THROW((void)Value("x").ConvertTo(DataType::Integer), LumoError);
    EXPECT_EQ(Value("7").ConvertTo(DataType::Integer), Value(7));
    EXPECT_EQ(Value(7).ConvertTo(DataType::VarChar), Value("7"));
    // Empty text converts to Null rather than failing. 1.23456 becomes currency rounded to four
    // places: 12346.
    EXPECT_TRUE(Value("").ConvertTo(DataType::Integer).IsNull());
    EXPECT_EQ(Value("2024-03-01").ConvertTo(DataType::DBTimeStamp),
              Value(DateTime::FromParts(2024, 3, 1)));
    EXPECT_EQ(Value(1.23456).ConvertTo(DataType::Currency), Value(Currency{12346}));
}

// The platform reads no infinity or NaN from text: such texts are a type mismatch, not a number.
TEST(Value, InfinityAndNanTextsAreNoNumbers) {
    for (const char* text : {"inf", "INF", "-inf", "+Inf", "infinity", "-Infinity", " INFINITY ",
                             "nan", "NaN", "-nan", "+NAN", "nan(1)", "$inf", "-$nan"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseNumber(text).has_value());
        try {
            (void)Value(text).ToDouble();
            FAIL() << "read as a number";
        } catch (const LumoError& e) {
            EXPECT_EQ(e.Number(), ErrorNumber::TypeMismatch);
        }
        EXPECT_THROW((void)Value(text).ConvertTo(DataType::Double), LumoError);
        EXPECT_EQ(Value(text).Number(), 0.0);
    }
    EXPECT_EQ(ParseNumber("-1.5e3"), -1500.0);
    EXPECT_EQ(ParseNumber(".5"), 0.5);
}

TEST(Value, TextComparisonIgnoresCaseAndTrailingBlanks) {
    // Trailing blanks are ignored but a leading blank counts, and this holds for CJK text as well.
    EXPECT_EQ(CompareTextNoCase("abc", "ABC  "), 0);
    EXPECT_LT(CompareTextNoCase("abc", "abd"), 0);
    EXPECT_NE(CompareTextNoCase(" abc", "abc"), 0);
    EXPECT_EQ(CompareTextNoCase("货号", "货号 "), 0);
}

TEST(LumoErrorTrail, SegmentsAppendInOrder) {
    LumoError e(-5, "boom");
    e.AddTrail("GetTitleRecordset", 2);
    e.AddTrail("CreateTitleRecordset", 1);
    // Each AddTrail appends " --> name[line]" in call order. Line reports the most recently added
    // line, while Number and Description are unchanged.
    EXPECT_EQ(e.Source(), " --> GetTitleRecordset[2] --> CreateTitleRecordset[1]");
    EXPECT_EQ(e.Line(), 1);
    EXPECT_EQ(e.Number(), -5);
    EXPECT_EQ(e.Description(), "boom");
}
