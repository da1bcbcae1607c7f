// Local record sets: clones, deletes, moves, clip strings, saved files and change notices.
#include <gtest/gtest.h>

#include <fstream>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

namespace {

// Builds an open two-field record set holding N = 1..count and Name "n1".."n<count>", left on the
// first record. For count 0 it skips MoveFirst, so the empty set stays at BOF and EOF, as Open
// leaves it.
std::shared_ptr<Recordset> Numbers(int count) {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("N", DataType::Integer, 4);
    rs->Fields().Append("Name", DataType::VarChar, 20);
    rs->Open();
    for (int i = 1; i <= count; ++i) {
        rs->AddNew();
        rs->Collect("N", i);
        rs->Collect("Name", "n" + std::to_string(i));
        rs->Update();
    }
    if (count > 0) rs->MoveFirst();
    return rs;
}

long long N(Recordset& rs) {
    // Asks for field "n" in lower case, so this relies on field lookup ignoring case, which the
    // next test checks. Whole() reads the value as a whole number.
    return rs.Collect("n").Whole();
}

TEST(LocalRecordset, FieldsAppendedBeforeOpenKeepTypeAndSize) {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("Code", DataType::VarChar, 50);
    rs->Fields().Append("Fixed", DataType::Char, 3);
    rs->Fields().Append("Count", DataType::Integer);
    rs->Open();
    // Fields are found by name whatever the case, or by zero-based index, where index 1 is
    // "Fixed".
    EXPECT_EQ(rs->Fields().Count(), 3);
    EXPECT_EQ(rs->Fields()["code"].Type(), DataType::VarChar);
    EXPECT_EQ(rs->Fields()["CODE"].DefinedSize(), 50);
    // The numeric values of DataType are compared directly, so renumbering the enum breaks these
    // two checks.
    EXPECT_EQ(static_cast<int>(rs->Fields()[1].Type()), 129);
    EXPECT_EQ(static_cast<int>(rs->Fields()["Count"].Type()), 3);
    EXPECT_TRUE(rs->Bof() && rs->Eof());
    EXPECT_EQ(rs->RecordCount(), 0);
    // Definitions are fixed once Open has run. Unknown field names and text that is no number in
    // an Integer field raise LumoError rather than being ignored.
    EXPECT_THROW(rs->Fields().Append("Late", DataType::Integer), LumoError);
    EXPECT_THROW(rs->Collect("Missing"), LumoError);
    // AddNew gives the empty set a current record to write into; without it the next Collect would
    // fail for lack of a record, not for the bad text.
    rs->AddNew();
    EXPECT_THROW(rs->Collect("Count", "not a number"), LumoError);
}

// A number field refuses "nan" and "inf" as it refuses any other text that is no number.
TEST(LocalRecordset, DoubleFieldNeverStoresNanFromText) {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("Price", DataType::Double);
    rs->Open();
    rs->AddNew();
    // A valid value is stored first, so the last check proves that each refused text left 2.5
    // unchanged.
    rs->Collect("Price", 2.5);
    for (const char* text : {"nan", "NaN", "-inf", "Infinity"})
        EXPECT_THROW(rs->Collect("Price", text), LumoError) << text;
    EXPECT_EQ(rs->Collect("Price"), Value(2.5));
}

TEST(LocalRecordset, MovesReportBofAndEof) {
    auto rs = Numbers(3);
    EXPECT_FALSE(rs->Bof());
    // One step back from the first record lands on BOF, and a further step throws instead of
    // staying put; EOF behaves the same way at the other end.
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    EXPECT_THROW(rs->MovePrevious(), LumoError);
    rs->MoveLast();
    EXPECT_EQ(N(*rs), 3);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->MoveNext(), LumoError);
    EXPECT_THROW(rs->Collect("N"), LumoError);
    rs->MoveFirst();
    // Move counts from the current record: from record 1, two steps reach record 3.
    // AbsolutePosition is 1-based, so it reads 3.
    rs->Move(2);
    EXPECT_EQ(N(*rs), 3);
    EXPECT_EQ(rs->AbsolutePosition(), 3);
}

TEST(LocalRecordset, DeletedRecordStaysCurrentUntilAMove) {
    auto rs = Numbers(3);
    rs->MoveNext();  // 2
    rs->Delete();
    EXPECT_FALSE(rs->Bof());
    EXPECT_FALSE(rs->Eof());
    EXPECT_THROW(rs->Collect("N"), LumoError);  // no reading a deleted record
    EXPECT_EQ(rs->RecordCount(), 2);
    // Moves start from the deleted record's place: next from deleted 2 reaches 3, and back from 3
    // skips 2 to reach 1.
    rs->MoveNext();
    EXPECT_EQ(N(*rs), 3);
    rs->MovePrevious();
    EXPECT_EQ(N(*rs), 1);

    // Deleting the last record: the next move reaches EOF.
    rs->MoveLast();
    // Deleting record 3 leaves only record 1; next from the deleted last record is EOF.
    rs->Delete();
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());

    // Deleting the only remaining record leaves BOF and EOF false until a move.
    rs->MoveFirst();
    rs->Delete();
    EXPECT_FALSE(rs->Bof());
    EXPECT_FALSE(rs->Eof());
    // With no records left, any move ends on both BOF and EOF.
    rs->MoveNext();
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST(LocalRecordset, DeleteEveryFilteredRecordByWalking) {
    auto rs = Numbers(6);
    // The filter shows 3, 4 and 5. Each pass deletes the current record and then moves, which
    // works because the deleted record stays current until the move; after 5 the move reaches EOF
    // and ends the loop.
    rs->SetFilter("N > 2 AND N < 6");
    while (!rs->Eof()) {
        rs->Delete();
        rs->MoveNext();
    }
    // Clearing the filter shows the survivors 1, 2 and 6, whose texts join as "126".
    rs->SetFilter("");
    EXPECT_EQ(rs->RecordCount(), 3);
    std::string left;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) left += rs->Collect("N").Text();
    EXPECT_EQ(left, "126");
}

TEST(Clone, SharesRecordsButKeepsItsOwnPositionAndFilter) {
    auto rs = Numbers(4);
    rs->SetFilter("N >= 3");
    auto clone = rs->Clone();
    EXPECT_EQ(clone->RecordCount(), 4);  // the filter is not taken
    EXPECT_EQ(N(*clone), 1);             // starts at the first record

    // The unfiltered clone's last record is 4, and the change made through the clone is seen
    // through rs, because both cursors work on the same records.
    clone->MoveLast();
    clone->Collect("Name", "changed");
    clone->Update();
    rs->MoveLast();
    EXPECT_EQ(rs->Collect("Name").Text(), "changed");

    clone->AddNew();
    clone->Collect("N", 9);
    clone->Update();
    // rs's filter counts the record added through the clone at once, without being set again.
    EXPECT_EQ(rs->RecordCount(), 3);  // 3, 4 and the new 9 match the filter

    clone->MoveFirst();
    // Find from the first record stops on N = 3. Deleting it through the clone drops rs's count
    // from 3 to 2 and makes 4 rs's first visible record.
    clone->Find("N = 3");
    clone->Delete();
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveFirst();
    EXPECT_EQ(N(*rs), 4);

    clone->SetFilter("N = 1");
    EXPECT_EQ(clone->RecordCount(), 1);
    EXPECT_EQ(rs->RecordCount(), 2);

    // Bookmarks are interchangeable, and closing one leaves the other open.
    const Bookmark b = rs->GetBookmark();
    // The read-only clone may move and read but refuses writes; closing it leaves rs open and its
    // count unchanged.
    auto other = rs->Clone(LockType::ReadOnly);
    other->SetBookmark(b);
    EXPECT_EQ(N(*other), 4);
    EXPECT_THROW(other->Collect("N", 5), LumoError);
    other->Close();
    EXPECT_EQ(rs->RecordCount(), 2);
}

TEST(Clone, RecordDeletedThroughACloneLeavesTheOtherCursorOnItUntilAMove) {
    auto rs = Numbers(3);
    rs->MoveNext();  // 2
    // The clone starts on record 1 and moves to 2, the record rs stands on. Deleting it there
    // makes rs's current record unreadable, yet rs's next move still finds 3.
    auto clone = rs->Clone();
    clone->MoveNext();
    clone->Delete();
    EXPECT_THROW(rs->Collect("N"), LumoError);
    rs->MoveNext();
    EXPECT_EQ(N(*rs), 3);
}

// Removed records leave the shared store in bulk, long after their delete: a cursor standing on
// one, a filtered clone and bookmarks must keep their places across those clean-ups.
TEST(Clone, CursorsKeepTheirPlacesWhileManyDeletedRecordsAreCleanedUp) {
    auto rs = Numbers(20);
    auto standing = rs->Clone();
    // Move(9) from record 1 reaches 10.
    standing->Move(9);  // 10
    auto filtered = rs->Clone();
    // The filter shows 16 to 20. BookmarkAt counts from 0 within the filtered view, so index 2 is
    // 18.
    filtered->SetFilter("N > 15");
    filtered->MoveNext();  // 17
    const Bookmark b18 = filtered->BookmarkAt(2);

    standing->Delete();  // 10 is gone but stays current there
    // Delete 1..14 except 10 through the first cursor; the store cleans up several times.
    rs->MoveFirst();
    // The loop walks past 10, already deleted through standing, and stops on 15, the first record
    // it may read that is above 14; 20 − 14 leaves 6 records.
    while (!rs->Eof() && N(*rs) <= 14) {
        rs->Delete();
        rs->MoveNext();
    }
    EXPECT_EQ(rs->RecordCount(), 6);
    EXPECT_EQ(N(*rs), 15);

    // standing is still on deleted 10. Next finds 15 because 11 to 14 are gone, and back from 15
    // finds nothing before it, so BOF.
    standing->MoveNext();
    EXPECT_EQ(N(*standing), 15);
    standing->MovePrevious();
    EXPECT_TRUE(standing->Bof());

    // filtered keeps 17, second in its view of 16, 17 and so on; its next record matches the
    // bookmark taken before the clean-ups.
    EXPECT_EQ(N(*filtered), 17);
    EXPECT_EQ(filtered->AbsolutePosition(), 2);
    filtered->MoveNext();
    EXPECT_EQ(filtered->GetBookmark(), b18);
    rs->SetBookmark(b18);
    EXPECT_EQ(N(*rs), 18);
    // Unfiltered, rs sees 15, 16, 17, 18, so 18 is at position 4.
    EXPECT_EQ(rs->AbsolutePosition(), 4);

    // Deleted records count nowhere, walking either way.
    std::string forward, backward;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) forward += rs->Collect("N").Text() + " ";
    for (rs->MoveLast(); !rs->Bof(); rs->MovePrevious()) backward += rs->Collect("N").Text() + " ";
    EXPECT_EQ(forward, "15 16 17 18 19 20 ");
    EXPECT_EQ(backward, "20 19 18 17 16 15 ");
}

TEST(GetString, WritesClipFormatFromTheCurrentRecord) {
    auto rs = Numbers(3);
    rs->MoveLast();
    // The last Name becomes Null so the clip string shows how a null is written: as empty text
    // between the tab and the record's closing \r.
    rs->Collect("Name", Value::Null());
    rs->Update();
    rs->MoveFirst();
    // With no count, GetString writes from the current record to the end and leaves the set at
    // EOF. Given a count, it writes that many records and leaves the cursor on the next one.
    EXPECT_EQ(rs->GetString(), "1\tn1\r2\tn2\r3\t\r");
    EXPECT_TRUE(rs->Eof());
    rs->MoveFirst();
    EXPECT_EQ(rs->GetString(1), "1\tn1\r");
    EXPECT_EQ(N(*rs), 2);
}

TEST(SavedFile, RoundTripKeepsDefinitionsRecordsNullsAndChineseText) {
    LumoTest::TempDir dir;
    auto rs = std::make_shared<Recordset>();
    // Beside name, type and size, this definition carries a base table and a key flag, which the
    // saved file must keep.
    FieldDef key{"ModuleID", DataType::VarChar, 50, "Layout", "ModuleID", true};
    rs->Fields().Append(key);
    rs->Fields().Append("Caption", DataType::VarWChar, 100);
    rs->Fields().Append("Width", DataType::Integer, 4);
    rs->Fields().Append("Price", DataType::Currency, 8);
    rs->Fields().Append("When", DataType::DBTimeStamp, 16);
    rs->Fields().Append("Ratio", DataType::Double, 8);
    rs->Fields().Append("Shown", DataType::Boolean, 2);
    rs->Open();
    rs->AddNew();
    rs->Collect("ModuleID", "frmBoxes");
    // The text holds tabs, a backslash, CR LF and Chinese characters. The saved format is split by
    // tabs and line ends, so these must be escaped on save and restored on open.
    rs->Collect("Caption", "箱号\t(含\\制表)\r\n第二行");
    rs->Collect("Width", 1440);
    // Currency keeps four decimal places as a scaled whole number: 12.3456 × 10000 = 123456, which
    // the check after reopening compares against.
    rs->Collect("Price", 12.3456);
    rs->Collect("When", "2024-03-01 08:30:00");
    rs->Collect("Ratio", 0.1);
    rs->Collect("Shown", true);
    // The second AddNew comes without an Update of the first record, yet the file holds both, so
    // starting a new record keeps the pending one. The fields left unset here are read back as
    // null.
    rs->AddNew();
    rs->Collect("ModuleID", "frmStock");
    rs->Update();
    rs->Save(dir.File("layout.dat"));

    auto back = std::make_shared<Recordset>();
    // Open with a path and a null second argument reads the saved file; OpenFile further down
    // reads it too.
    back->Open(dir.File("layout.dat"), nullptr);
    ASSERT_EQ(back->Fields().Count(), 7);
    EXPECT_EQ(back->Fields()["ModuleID"].Definition().baseTable, "Layout");
    EXPECT_TRUE(back->Fields()["ModuleID"].Definition().keyColumn);
    EXPECT_EQ(back->Fields()["Caption"].Type(), DataType::VarWChar);
    EXPECT_EQ(back->Fields()["Caption"].DefinedSize(), 100);
    ASSERT_EQ(back->RecordCount(), 2);
    EXPECT_EQ(back->Collect("Caption").Text(), "箱号\t(含\\制表)\r\n第二行");
    EXPECT_EQ(back->Collect("Width"), Value(1440));
    EXPECT_EQ(back->Collect("Price"), Value(Currency{123456}));
    EXPECT_EQ(back->Collect("When").Text(), "2024-03-01 08:30:00");
    EXPECT_EQ(back->Collect("Ratio"), Value(0.1));
    EXPECT_EQ(back->Collect("Shown"), Value(true));
    back->MoveNext();
    EXPECT_TRUE(back->Collect("Caption").IsNull());
    EXPECT_TRUE(back->Collect("Width").IsNull());

    // The reopened set is editable and saves again.
    back->Collect("Width", 720);
    back->Update();
    back->MoveFirst();
    // Record 1 is deleted and the file is overwritten, so only the edited second record comes
    // back.
    back->Delete();
    back->Save(dir.File("layout.dat"));
    auto again = std::make_shared<Recordset>();
    again->OpenFile(dir.File("layout.dat"));
    EXPECT_EQ(again->RecordCount(), 1);
    EXPECT_EQ(again->Collect("Width"), Value(720));
}

TEST(SavedFile, ForeignOrDamagedFilesAreRefusedWithTheCause) {
    LumoTest::TempDir dir;
    auto rs = Numbers(2);
    rs->Save(dir.File("good.dat"));
    std::string good;
    {
        // The good file is read whole in binary so its tail can be cut off; dropping the last 6
        // bytes leaves its final row short of values.
        std::ifstream in(dir.File("good.dat"), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        std::string content;
        const char* cause;
    } cases[] = {
        {"PK\x03\x04 zip data", "not a saved record set"},
        {"", "ends early"},
        {"LumoRecordset 9\n", "newer version"},
        {good.substr(0, good.size() - 6), "a row has 1 values"},
        {"LumoRecordset 1\n1\nN\t3\t4\t\t\t4\t0\t0\n1\nX12\n", "unknown value kind"},
        {"LumoRecordset 1\n1\nN\t999\t4\t\t\t4\t0\t0\n0\n", "unknown field type"},
        {"LumoRecordset 1\n2\nN\t3\t4\t\t\t4\t0\t0\nM\t3\t4\t\t\t4\t0\t0\n1\nI1\n",
         "a row has 1 values"},
    };
    // Each bad file must be refused with a message naming both the cause and the file, and must
    // leave the record set closed.
    for (const auto& c : cases) {
        {
            std::ofstream out(dir.File("bad.dat"), std::ios::binary | std::ios::trunc);
            out << c.content;
        }
        auto bad = std::make_shared<Recordset>();
        try {
            bad->OpenFile(dir.File("bad.dat"));
            ADD_FAILURE() << "accepted: " << c.cause;
        } catch (const LumoError& e) {
            EXPECT_NE(e.Description().find(c.cause), std::string::npos) << e.Description();
            EXPECT_NE(e.Description().find("bad.dat"), std::string::npos);
        }
        EXPECT_FALSE(bad->IsOpen());
    }
    auto missing = std::make_shared<Recordset>();
    // A file that does not exist is refused too.
    EXPECT_THROW(missing->OpenFile(dir.File("none.dat")), LumoError);
}

TEST(Notifications, ReportInsertsChangesRemovalsAndResets) {
    auto rs = Numbers(2);
    auto clone = rs->Clone();
    std::vector<ChangeEvent::Kind> seen;
    // The listener sits on the clone, yet it hears inserts, changes and removals made through rs,
    // because the records are shared. The clone's own filter change arrives as Reset, while rs's
    // moves are not reported to it.
    clone->Subscribe([&](const ChangeEvent& e) { seen.push_back(e.kind); });
    rs->AddNew();
    rs->Collect("N", 3);
    rs->Update();
    rs->MoveFirst();
    rs->Delete();
    clone->SetFilter("N = 3");
    using K = ChangeEvent::Kind;
    EXPECT_EQ(seen, (std::vector<K>{K::RowInserted, K::RowChanged, K::RowRemoved, K::Reset}));
}

// A grid bound to a record set shows the record set's current record; it learns of moves made
// without it only from the record set that moved (a clone keeps its own position).
TEST(Notifications, ReportMovesToTheMovingRecordSetOnly) {
    auto rs = Numbers(3);
    auto clone = rs->Clone();
    std::vector<Bookmark> moved, movedClone;
    rs->Subscribe([&](const ChangeEvent& e) {
        if (e.kind == ChangeEvent::Kind::Moved) moved.push_back(e.row);
    });
    clone->Subscribe([&](const ChangeEvent& e) {
        if (e.kind == ChangeEvent::Kind::Moved) movedClone.push_back(e.row);
    });
    // BookmarkAt(0) to (2) are the bookmarks of records 1 to 3.
    const Bookmark first = rs->BookmarkAt(0), second = rs->BookmarkAt(1), last = rs->BookmarkAt(2);
    rs->MoveLast();
    rs->MovePrevious();
    rs->SetBookmark(first);
    rs->Find("N = 3");
    rs->MoveNext();  // past the last record: no current record
    // Each move reports the new current record's bookmark: MoveLast gives 3, back gives 2,
    // SetBookmark gives 1, Find gives 3. Moving past the end reports 0 for no current record.
    EXPECT_EQ(moved, (std::vector<Bookmark>{last, second, first, last, 0}));
    EXPECT_TRUE(movedClone.empty());
}

TEST(ClosedRecordset, RefusesWorkWithAClearError) {
    auto rs = Numbers(1);
    rs->Close();
    try {
        (void)rs->RecordCount();
        FAIL();
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::ObjectClosed);
        EXPECT_NE(e.Description().find("closed"), std::string::npos);
    }
}

}  // namespace

namespace {

// The names the filter shows, in order.
std::vector<std::string> Shown(Recordset& rs) {
    std::vector<std::string> names;
    // ViewCount is the number of records the filter shows, and ValueAt(i, 1) reads field 1, Name,
    // of the i-th shown record.
    for (long i = 0; i < rs.ViewCount(); ++i) names.push_back(rs.ValueAt(i, 1).Text());
    return names;
}

// A text filter set again and again on unchanged records is answered from an index; it must show
// what comparing every record shows, also after the records change.
TEST(LocalRecordset, RepeatedTextEqualityFilterShowsWhatAScanShows) {
    auto rs = Numbers(6);
    // Record 1 gets a trailing blank and record 6 a lower-case key; Move(-2) from 6 reaches 4,
    // whose Name becomes null.
    rs->Collect("Name", "Key ");  // trailing blank
    rs->Update();
    rs->MoveLast();
    rs->Collect("Name", "key");
    rs->Update();
    rs->Move(-2);
    rs->Collect("Name", Value::Null());
    rs->Update();
    const std::vector<std::string> keys = {"n1", "n2", "n3", "n4", "n5", "n6"};
    for (int pass = 0; pass < 3; ++pass) {
        // 'KEY' matches "Key " and "key" but not the null, so the match ignores case and trailing
        // blanks; the cursor goes to the first shown record, 1. Later passes take the index path
        // and must agree with the first.
        rs->SetFilter("Name = 'KEY'");
        EXPECT_EQ(Shown(*rs), (std::vector<std::string>{"Key ", "key"})) << pass;
        EXPECT_EQ(N(*rs), 1) << pass;
        rs->SetFilter("Name = 'n2'");
        EXPECT_EQ(Shown(*rs), std::vector<std::string>{"n2"}) << pass;
        rs->SetFilter("Name = 'none'");
        EXPECT_TRUE(rs->Eof()) << pass;
    }
    // A change and a delete after the index was made.
    rs->SetFilter("");
    rs->MoveFirst();
    // Move(1) from the first record reaches 2, which becomes "KEY"; then record 1, "Key ", is
    // deleted, and the index must show both edits.
    rs->Move(1);
    rs->Collect("Name", "KEY");
    rs->Update();
    rs->MoveFirst();
    rs->Delete();
    for (int pass = 0; pass < 2; ++pass) {
        rs->SetFilter("Name = 'key'");
        EXPECT_EQ(Shown(*rs), (std::vector<std::string>{"KEY", "key"})) << pass;
    }
}

}  // namespace
