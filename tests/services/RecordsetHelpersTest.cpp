// Cursor and clearing routines on local record sets.
#include <gtest/gtest.h>

#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"

using namespace LumoBusiness63;

namespace {

// Builds a local set with one line per goods number, with Quantity counting up from 1, left on the
// first record when there is one.
std::shared_ptr<Recordset> Lines(std::initializer_list<const char*> goods) {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("Goods_No", DataType::VarChar, 20);
    rs->Fields().Append("Quantity", DataType::Integer);
    rs->SetCursorType(CursorType::Static);
    rs->SetLockType(LockType::BatchOptimistic);
    rs->Open();
    int q = 1;
    for (const char* g : goods) {
        rs->AddNew();
        rs->Collect("Goods_No", g);
        rs->Collect("Quantity", q++);
        rs->Update();
    }
    if (rs->RecordCount() > 0) rs->MoveFirst();
    return rs;
}

}  // namespace

// The match ignores case but needs the whole name. An empty set is enough because only the field
// definitions are checked.
TEST(RecordsetHelpers, FieldExistsIgnoresCase) {
    auto rs = Lines({});
    EXPECT_TRUE(FieldExists(*rs, "goods_no"));
    EXPECT_FALSE(FieldExists(*rs, "Goods"));
}

// MoveNextSafe stops on the last record instead of moving past it to EOF. On an empty set, neither
// it nor MoveFirstSafe raises, and the set stays at BOF and EOF.
TEST(RecordsetHelpers, MoveNextSafeStaysOnTheLastRecord) {
    auto rs = Lines({"G1", "G2"});
    MoveNextSafe(*rs);
    MoveNextSafe(*rs);
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Collect("Goods_No").Text(), "G2");

    auto empty = Lines({});
    MoveNextSafe(*empty);
    MoveFirstSafe(*empty);
    EXPECT_TRUE(empty->Bof() && empty->Eof());
}

// Only the records the filter shows are deleted. With false, the filter is left in place for the
// caller to clear; with true, DeleteAllRecords clears it itself.
TEST(RecordsetHelpers, DeleteAllRecordsDeletesWhatTheFilterShows) {
    auto rs = Lines({"G1", "G2", "G1", "G3"});
    rs->SetFilter("Goods_No = 'G1'");
    DeleteAllRecords(*rs, false);
    rs->SetFilter("");
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Collect("Goods_No").Text(), "G2");  // back on the first record

    rs->SetFilter("Goods_No = 'G3'");
    DeleteAllRecords(*rs, true);
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->GetFilter(), "");

    DeleteAllRecords(*rs, true);  // an empty set: nothing happens, nothing is raised
    EXPECT_TRUE(rs->Bof() && rs->Eof());
}

// The title set is created through the shared_ptr reference and opened with the source's field
// names in order. Every field is VarChar of size 50, and the set has no records.
TEST(RecordsetHelpers, GetTitleRecordsetCopiesTheFieldNamesAsText50) {
    auto source = Lines({"G1"});
    std::shared_ptr<Recordset> title;
    GetTitleRecordset(*source, title);
    ASSERT_TRUE(title && title->IsOpen());
    ASSERT_EQ(title->FieldCount(), 2);
    EXPECT_EQ(title->FieldDefinition(1).name, "Quantity");
    EXPECT_EQ(title->FieldDefinition(1).type, DataType::VarChar);
    EXPECT_EQ(title->FieldDefinition(1).definedSize, 50);
    EXPECT_EQ(title->RecordCount(), 0);
}

// Empty text is a value, not null, so NullTo keeps it.
TEST(RecordsetHelpers, NullToReplacesOnlyNull) {
    EXPECT_EQ(NullTo(Value::Null(), "x"), Value("x"));
    EXPECT_EQ(NullTo(Value(""), "x"), Value(""));
    EXPECT_EQ(NullToZero(Value::Null()), Value(0));
    EXPECT_EQ(NullToZero(Value(5)), Value(5));
}
