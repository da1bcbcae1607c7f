// Filter and Find criteria on a local record set: the grammar, case, wildcards, dates, errors.
#include <gtest/gtest.h>

#include <set>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"

using namespace LumoBusiness63;

namespace {

// Six in-memory records whose IDs, 3 1 2 4 5 6, do not follow insertion order, so tests check IDs
// and not positions. The rows include a lower-case number, a trailing blank, a row of nulls,
// quotes inside names and a non-ASCII field name.
std::shared_ptr<Recordset> Sample() {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("Goods_No", DataType::VarChar, 20);
    rs->Fields().Append("ColorID", DataType::VarChar, 10);
    rs->Fields().Append("Long", DataType::VarChar, 10);
    rs->Fields().Append("Quantity", DataType::Integer, 4);
    rs->Fields().Append("Price", DataType::Currency, 8);
    rs->Fields().Append("Made", DataType::DBTimeStamp, 16);
    rs->Fields().Append("TAG", DataType::Integer, 4);
    rs->Fields().Append("Size", DataType::VarChar, 10);
    rs->Fields().Append("ID", DataType::Integer, 4);
    rs->Fields().Append("Goods Name", DataType::VarChar, 50);
    rs->Fields().Append("货号", DataType::VarChar, 20);
    rs->Open();
    struct R {
        const char *goods, *color, *len;
        Value qty, price, made;
        int tag;
        const char* size;
        int id;
        const char *name, *cn;
    };
    const R rows[] = {
        {"G001", "01", "0", 5, 199.0, "2024-03-01", 0, "M", 3, "Shirt A", "衬衫"},
        {"G001", "02", "0", 3, 99.5, "2024-03-05", 1, "L", 1, "Shirt B", "裤子"},
        {"g002", "01", "1", 0, 10.0, "2023-12-31", 0, "M", 2, "O'Malley", "衬衫"},
        {"G003 ", "03", "0", Value::Null(), Value::Null(), Value::Null(), 0, "XL", 4, "smith", ""},
        {"G010", "01", "0", 7, 5.0, "2024-03-01 12:00:00", 1, "S", 5, "Smithers", ""},
        {"G020", "01", "0", 1, 1.0, "2024-04-01", 1, "S", 6, "'1'", ""},
    };
    for (const R& r : rows) {
        rs->AddNew();
        rs->Collect("Goods_No", r.goods);
        rs->Collect("ColorID", r.color);
        rs->Collect("Long", r.len);
        rs->Collect("Quantity", r.qty);
        rs->Collect("Price", r.price);
        rs->Collect("Made", r.made);
        rs->Collect("TAG", r.tag);
        rs->Collect("Size", r.size);
        rs->Collect("ID", r.id);
        rs->Collect("Goods Name", r.name);
        rs->Collect("货号", r.cn);
        rs->Update();
    }
    // Leaves the first record current, as later tests expect.
    rs->MoveFirst();
    return rs;
}

// Collects the ID of every visible record and leaves the cursor at EOF. The early return skips
// MoveFirst on an empty set.
std::set<long long> VisibleIds(Recordset& rs) {
    std::set<long long> ids;
    if (rs.RecordCount() == 0) return ids;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) ids.insert(rs.Collect("ID").Whole());
    return ids;
}

struct FilterCase {
    const char* criteria;
    std::set<long long> ids;  // by the ID column
};

class FilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterCases, SelectsTheMatchingRecords) {
    auto rs = Sample();
    rs->SetFilter(GetParam().criteria);
    EXPECT_EQ(VisibleIds(*rs), GetParam().ids) << GetParam().criteria;
}

// Names and values compare without case, and trailing blanks are ignored, so 'G003' matches "G003
// ". A null never matches, not even with <>. A date without a time matches only midnight, so the
// 12:00 row on the same day is left out. AND binds tighter than OR: "G001 AND M OR ID 6" gives {3,
// 6}.
INSTANTIATE_TEST_SUITE_P(
    Grammar, FilterCases,
    ::testing::Values(
        FilterCase{"Goods_No = 'G001'", {3, 1}}, FilterCase{"goods_no = 'g001'", {3, 1}},
        FilterCase{"[Goods_No]='G001'", {3, 1}}, FilterCase{"Goods_No = 'G003'", {4}},
        FilterCase{"Goods_No = 'G001' AND ColorID = '01' AND Long = '0'", {3}},
        FilterCase{" Goods_No = 'G001'   AND ColorID  = '01'   AND Long     = '0'", {3}},
        FilterCase{"Tag = 0", {3, 2, 4}}, FilterCase{"ID = 3", {3}},
        FilterCase{"Quantity > 3", {3, 5}}, FilterCase{"Quantity <> 5", {1, 2, 5, 6}},
        FilterCase{"Quantity >= 3 AND Quantity <= 5", {3, 1}}, FilterCase{"Quantity = '7'", {5}},
        FilterCase{"Price = 99.5", {1}}, FilterCase{"Price = $199", {3}},
        FilterCase{"Price < 1e1", {5, 6}}, FilterCase{"Made = #2024-03-01#", {3}},
        FilterCase{"Made >= #3/1/2024#", {3, 1, 5, 6}}, FilterCase{"Made < '2024-01-01'", {2}},
        FilterCase{"[Goods Name] = 'O''Malley'", {2}}, FilterCase{"[Goods Name] = #'1'#", {6}},
        FilterCase{"[Goods Name] LIKE 'Smith*'", {4, 5}},
        FilterCase{"[Goods Name] LIKE '%MITH%'", {4, 5}},
        FilterCase{"[Goods Name] LIKE 'Shirt%'", {3, 1}},
        FilterCase{"[Goods Name] LIKE 'smith'", {4}},
        FilterCase{
            "(Goods_No = 'G001' AND ColorID = '01') OR (Goods_No = 'G010' AND ColorID = '01')",
            {3, 5}},
        FilterCase{"Goods_No = 'G001' OR Goods_No = 'G010'", {3, 1, 5}},
        FilterCase{"Goods_No = 'G001' AND Size = 'M' OR ID = 6", {3, 6}},
        FilterCase{"Size = 'M' AND Goods_No = 'nothing'", {}},
        FilterCase{"货号 = '衬衫'", {3, 2}}));

struct ErrorCase {
    const char* criteria;
    const char* cause;  // part of the description
};

class FilterErrors : public ::testing::TestWithParam<ErrorCase> {};

// A rejected criterion must leave the earlier filter in force, so the set still shows its single
// record.
TEST_P(FilterErrors, RaiseAnErrorNamingTheCauseAndKeepTheOldFilter) {
    auto rs = Sample();
    rs->SetFilter("ID = 3");
    try {
        rs->SetFilter(GetParam().criteria);
        FAIL() << "accepted: " << GetParam().criteria;
    } catch (const LumoError& e) {
        EXPECT_NE(e.Description().find(GetParam().cause), std::string::npos)
            << GetParam().criteria << " -> " << e.Description();
    }
    EXPECT_EQ(rs->GetFilter(), "ID = 3");
    EXPECT_EQ(rs->RecordCount(), 1);
}

// An OR group may not be joined to another clause by AND, however it is written. A wildcard may
// only end the pattern or surround it, as '%MITH%' shows. Comparing to NULL is refused.
INSTANTIATE_TEST_SUITE_P(
    Malformed, FilterErrors,
    ::testing::Values(ErrorCase{"Nope = 1", "unknown field 'Nope'"},
                      ErrorCase{"Goods_No = 'G001", "unclosed quote"},
                      ErrorCase{"Goods_No 'G001'", "expected one of"},
                      ErrorCase{"Goods_No =", "a value is missing"},
                      ErrorCase{"Quantity = 'abc'", "cannot be compared"},
                      ErrorCase{"Made = 5", "cannot be compared"},
                      ErrorCase{"Made = #someday#", "is not a date"},
                      ErrorCase{"(Goods_No = 'G001' OR Goods_No = 'G010') AND ColorID = '01'",
                                "cannot be joined"},
                      ErrorCase{"Goods_No = 'G001' OR Goods_No = 'G010' AND ColorID = '01'",
                                "cannot be joined"},
                      ErrorCase{"ColorID = '01' AND (Goods_No = 'G001' OR Goods_No = 'G010')",
                                "cannot be joined"},
                      ErrorCase{"[Goods Name] LIKE '*mith'", "wildcard"},
                      ErrorCase{"[Goods Name] LIKE 'S*th'", "wildcard"},
                      ErrorCase{"Goods_No = NULL", "cannot be null"},
                      ErrorCase{"(Goods_No = 'G001'", "missing ')'"},
                      ErrorCase{"Goods_No = 'G001' AND", "a comparison is missing"},
                      ErrorCase{"Goods_No = 'G001' ; DROP", "unexpected character"}));

TEST(Filter, TakesEffectAtOnceAndClears) {
    auto rs = Sample();
    rs->MoveLast();
    // Setting a filter makes the first match current even when the cursor was on the last record:
    // G001 rows are IDs 3 and 1.
    rs->SetFilter("Goods_No = 'G001'");
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->Collect("ID").Whole(), 3);  // the first match is current
    rs->MoveNext();
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());

    rs->SetFilter("Goods_No = 'none'");
    EXPECT_EQ(rs->RecordCount(), 0);
    // With no match, BOF and EOF are both true.
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());

    // An empty criterion clears the filter, and the first record of the whole set becomes current.
    rs->SetFilter("");
    EXPECT_EQ(rs->RecordCount(), 6);
    EXPECT_EQ(rs->Collect("ID").Whole(), 3);  // first record of the whole set
}

TEST(Filter, KeepsRecordsAddedOrEditedThroughItVisible) {
    auto rs = Sample();
    rs->SetFilter("Goods_No = 'G001'");
    // A record added under a filter stays visible after Update, even though G999 does not match.
    rs->AddNew();  // a new record matches nothing yet
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->Collect("Goods_No", "G999");
    rs->Update();
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->Collect("Goods_No").Text(), "G999");
}

TEST(Find, SearchesOneColumnForwardAndBackward) {
    auto rs = Sample();
    rs->Find("ID = 3");
    EXPECT_EQ(rs->Collect("ID").Whole(), 3);
    // Skipping one record starts after ID 3, whose quantity is 5; the next row with more than 4 is
    // ID 5, with 7.
    rs->Find("Quantity > 4", /*skipRecords=*/1);
    EXPECT_EQ(rs->Collect("ID").Whole(), 5);
    // Going backward from G010, which does not match, the search reaches "G003 " (ID 4).
    rs->Find("Goods_No LIKE 'G00*'", 0, SearchDirection::Backward);
    EXPECT_EQ(rs->Collect("ID").Whole(), 4);
    rs->Find("Goods_No = 'ZZZ'");
    EXPECT_TRUE(rs->Eof());
    rs->MoveLast();
    rs->Find("Goods_No = 'ZZZ'", 0, SearchDirection::Backward);
    EXPECT_TRUE(rs->Bof());

    rs->MoveFirst();
    // Find takes a single comparison only, so AND is refused.
    EXPECT_THROW(rs->Find("ID = 3 AND Size = 'M'"), LumoError);
    rs->MoveFirst();
    const Bookmark second = (rs->MoveNext(), rs->GetBookmark());
    rs->MoveFirst();
    // The start bookmark is the second record (ID 1, size L), so the search skips ID 3 and finds
    // ID 2.
    rs->Find("Size = 'M'", 0, SearchDirection::Forward, second);
    EXPECT_EQ(rs->Collect("ID").Whole(), 2);
}

TEST(Find, NeedsACurrentRecord) {
    auto rs = Sample();
    rs->MoveLast();
    // Moving past the last record leaves no current record, and Find needs one to start from.
    rs->MoveNext();
    EXPECT_THROW(rs->Find("ID = 3"), LumoError);
}

}  // namespace

namespace {

// Criteria come from callers and files: no text may exhaust the stack. Long chains of clauses
// work; groups nested deeper than any real criterion are refused.
TEST(Filter, LongChainsWorkAndDeepGroupsAreRefused) {
    auto rs = Sample();
    std::string ors = "ID = 3", ands = "ID = 3";
    // 58000 clauses of each kind must work.
    for (int i = 0; i < 58000; ++i) {
        ors += " OR ID = 3";
        ands += " AND ID > 0";
    }
    rs->SetFilter(ors);
    EXPECT_EQ(VisibleIds(*rs), (std::set<long long>{3}));
    rs->SetFilter(ands);
    EXPECT_EQ(VisibleIds(*rs), (std::set<long long>{3}));
    // 50 levels of parentheses must work, but 21000 must be refused with an error.
    rs->SetFilter(std::string(50, '(') + "ID = 1" + std::string(50, ')'));
    EXPECT_EQ(VisibleIds(*rs), (std::set<long long>{1}));
    try {
        rs->SetFilter(std::string(21000, '(') + "ID = 1" + std::string(21000, ')'));
        FAIL() << "accepted";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Description().find("nested too deeply"), std::string::npos)
            << e.Description().substr(0, 200);
    }
}

}  // namespace
