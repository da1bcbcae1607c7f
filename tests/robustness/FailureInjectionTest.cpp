// A failure at every statement of the operations that write the business database: each run
// leaves every table as it was, and the error reaches the operator with its trail. The last run of
// each sweep lets the operation complete and counts its statements.
//
// Not identical by design, and so not swept here:
// - the lines that OK's batch wrote to a goods-label work table stay when the conversion into size
//   columns after it fails: the batch and the conversion are two steps, and a second OK converts
//   the written lines (the sweep below covers the conversion over lines already written);
// - bill-number generation reserves nothing: its sweep checks the error alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "LumoBusiness63/boxes/frmBoxesBySm.h"
#include "LumoBusiness63/data/FailureInjection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/BillNumbers.h"
#include "boxes/BoxWindowFixture.h"
#include "counteract/CounteractFixture.h"
#include "labels/LabelWindowFixture.h"
#include "support/FailureSweep.h"

using namespace LumoBusiness63;

namespace {

// The description every injected failure carries; the tests look for it inside longer error texts.
constexpr const char* Injected = FailureInjection::Text;

//! The trail part of an error box: the text between "错误源:" and the line's end.
std::string TrailOf(const std::string& box) {
    // For a box holding '错误源:X\r\nY' the trail is X. Without a following \r\n, find gives npos and
    // substr takes the rest of the text.
    const std::string key = "错误源:";
    const auto at = box.find(key);
    if (at == std::string::npos) return "(no source line)";
    const auto start = at + key.size();
    return box.substr(start, box.find("\r\n", start) - start);
}

//! The last message is the error box of the injected failure under the operator's text, with the
//! error's number and description; returns the trail it shows.
std::string ExpectErrorBox(const ScriptedUi& ui, const std::string& text) {
    // Without this check, back() on an empty list would be undefined; returning an empty trail
    // lets the sweep carry on.
    if (ui.Messages().empty()) {
        ADD_FAILURE() << "no error box";
        return {};
    }
    const auto& box = ui.Messages().back();
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    // Only the first line is compared with the operator's text; the error number and description
    // may appear anywhere in the box.
    EXPECT_EQ(box.text.substr(0, box.text.find("\r\n")), text);
    EXPECT_NE(box.text.find("错误编号:" + std::to_string(ErrorNumber::DatabaseError)),
              std::string::npos)
        << box.text;
    EXPECT_NE(box.text.find(std::string("错误描述:") + Injected), std::string::npos) << box.text;
    return TrailOf(box.text);
}

//! A failure inside a procedure that keeps a trail shows it: the trails the sweep saw include
//! the named procedure.
void ExpectTrailShown(const std::vector<std::string>& trails, const std::string& procedure) {
    EXPECT_TRUE(std::any_of(trails.begin(), trails.end(), [&](const std::string& t) {
        // A procedure counts as shown only when some trail holds it right after ' --> ' and
        // immediately before '['.
        return t.find(" --> " + procedure + "[") != std::string::npos;
    })) << procedure;
}

// ---- counteract --------------------------------------------------------------------------------

class CounteractFailure : public LumoTest::CounteractTest {
  protected:
    // A text dump of the whole database over the native connection, handed to the sweep as its
    // picture of the tables.
    std::string Dump() { return LumoTest::DatabaseDump(*native); }

    void Sweep(const CounteractTables& tables, const std::vector<std::string>& goods) {
        std::string made;
        std::vector<std::string> trails;
        // Each run clears earlier messages and queues two Yes answers, so every attempt meets the
        // same scripted replies. Statements inside p_DropTable are exempted, with the reason given
        // beside them.
        const int statements = LumoTest::SweepEveryStatement(
            *connection, [&] { return Dump(); },
            [&] {
                ui->Clear();
                ui->AnswerNext(MessageResult::Yes);
                ui->AnswerNext(MessageResult::Yes);
                BillCounteract counteract(tables);
                const bool done = counteract.Confirm(Choosing(goods));
                // Read even when Confirm fails so the failure check can demand it is empty. After
                // the last, completing run it holds the new bill number.
                made = counteract.NewBillID();
                return done;
            },
            [&](const LumoTest::SweepRun&) {
                // Every failing run must show the counteract error box; its trail is kept for the
                // checks after the sweep.
                trails.push_back(ExpectErrorBox(*ui, CounteractText::Failed));
                EXPECT_EQ(made, "");
            },
            {{"p_DropTable",
              "the staging tables are dropped once the counteract has completed; a "
              "drop that fails is passed over and the table ends with the connection"}});
        EXPECT_GT(statements, 10);
        EXPECT_NE(made, "") << "the counting run counteracts the bill";
        // Each of these procedures must appear in the trail of at least one failing run.
        for (const char* procedure :
             {"ExportDataToTemp", "UpdateIDOfTemp", "ImportDataFromTemp", "UpdateBillInfo"})
            ExpectTrailShown(trails, procedure);
    }

    std::vector<std::string> GoodsOf(const CounteractTables& t) {
        std::vector<std::string> goods;
        // Identifiers are double-quoted and the bill ID is inlined. DISTINCT with ORDER BY 1 gives
        // each goods number once, sorted.
        for (const auto& row :
             NativeRows("SELECT DISTINCT Goods_No FROM \"" + t.GoodsTable + "\" WHERE \"" +
                        t.MainIDName + "\" = '" + t.BillID + "' ORDER BY 1"))
            goods.push_back(row.at("Goods_No").Text());
        return goods;
    }
};

TEST_F(CounteractFailure, AnOrderWithPmDetailLines) {
    Sweep(LumoTest::OrderTables(), {"G001", "G003", "G005"});
}

TEST_F(CounteractFailure, ARenoticeWithoutPmDetailLines) {
    // The renotice's goods are read from its own goods table, so every goods number it holds is
    // chosen.
    Sweep(LumoTest::RenoticeTables(), GoodsOf(LumoTest::RenoticeTables()));
}

TEST_F(CounteractFailure, AFailingCommitLeavesNoBill) {
    // Only the commit is made to fail here; one Yes answer is queued and a single goods item
    // chosen.
    LumoTest::FailTheCommit(
        *connection, [&] { return Dump(); },
        [&] {
            ui->AnswerNext(MessageResult::Yes);
            BillCounteract counteract(LumoTest::OrderTables());
            return counteract.Confirm(Choosing({"G001"}));
        });
    ExpectErrorBox(*ui, CounteractText::Failed);
}

// ---- goods labels: the conversion at OK --------------------------------------------------------

class LabelOkFailure : public LumoTest::LabelWindowTest {};

TEST_F(LabelOkFailure, TheConversionIntoSizeColumns) {
    // Three lines: two identical ones for L0001 in size M and one L0003 in size L. The last check
    // expects them merged into L0001 with quantity 2 in S1 and L0003 with quantity 1 in S2.
    Native(
        "INSERT INTO LabelWork VALUES ('K1', 'L0001', 'G001', '男士纯棉衬衫', '01', '黑色', '0', "
        "'M', 1), "
        "('K1', 'L0001', 'G001', '男士纯棉衬衫', '01', '黑色', '0', 'M', 1), "
        "('K1', 'L0003', 'G001', '男士纯棉衬衫', '01', '黑色', '0', 'L', 1)");
    auto form = Open(BillType::WareCarton);
    std::vector<std::string> trails;
    const int statements = LumoTest::SweepEveryStatement(
        *connection, [&] { return LumoTest::DatabaseDump(*native); },
        [&] {
            ui->Clear();
            form->CmdOK().click();
            // A closed window is the sign that OK succeeded.
            return !form->isVisible();
        },
        [&](const LumoTest::SweepRun&) {
            trails.push_back(ExpectErrorBox(*ui, "确定失败,请重试!"));
        });
    EXPECT_GT(statements, 3);
    ExpectTrailShown(trails, "ConvertToSizeColumns");
    // The last, completing run closed the window, and L0001's two lines appear only once in the
    // converted table.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Rows("SELECT LabelNo, Quantity, S1, S2 FROM LabelWork ORDER BY LabelNo"),
              (std::vector<std::string>{"L0001|2|2|0", "L0003|1|0|1"}));
}

TEST_F(LabelOkFailure, AFailingCommitKeepsTheTableUnconverted) {
    Native(
        "INSERT INTO LabelWork VALUES ('K1', 'L0001', 'G001', '男士纯棉衬衫', '01', '黑色', '0', "
        "'M', 1)");
    auto form = Open(BillType::WareCarton);
    LumoTest::FailTheCommit(
        *connection, [&] { return LumoTest::DatabaseDump(*native); },
        [&] {
            form->CmdOK().click();
            return !form->isVisible();
        });
    ExpectErrorBox(*ui, "确定失败,请重试!");
    // After a failed commit the window stays open, so the operator can press OK again.
    EXPECT_TRUE(form->isVisible());
}

// ---- box entry: OK ---------------------------------------------------------------------------

class BoxOkFailure : public LumoTest::BoxWindowTest {};

TEST_F(BoxOkFailure, WritingTheScannedBoxes) {
    // A line of box B0009 already in the work table. It is deleted through the grid below, so the
    // batch holds a delete beside the writes of the two scans.
    Native(
        "INSERT INTO BoxWork (BoxNo, Goods_No, ColorID, Long, Quantity) VALUES "
        "('B0009','G001','01','0',1)");
    auto form = Open(BillType::Order);
    Scan(*form, "B0001");
    Scan(*form, "B0002");
    form->fg1().SetRow(1);
    form->CmdDelete().click();  // the earlier line goes: a delete in the batch
    // The scans must raise no message, so every box seen during the sweep comes from OK.
    ASSERT_TRUE(ui->Messages().empty()) << ui->Messages().front().text;
    // Statements inside GetSizeCount are exempted, with the reason given beside them.
    const int statements = LumoTest::SweepEveryStatement(
        *connection, [&] { return LumoTest::DatabaseDump(*native); },
        [&] {
            ui->Clear();
            form->CmdOK().click();
            return !form->isVisible();
        },
        [&](const LumoTest::SweepRun&) { ExpectErrorBox(*ui, "确定失败,请重试!"); },
        {{"GetSizeCount",
          "the grid shows the size titles of its current line again once the batch "
          "is written; a failure there is shown and passed over, the lines stand"}});
    EXPECT_GT(statements, 2);
    EXPECT_FALSE(form->isVisible());
    // After the completing run B0009 is gone and both scanned boxes are written.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork WHERE BoxNo = 'B0009'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(Rows("SELECT COUNT(DISTINCT BoxNo) FROM BoxWork"), std::vector<std::string>{"2"});
}

// ---- loose-code box entry: OK ----------------------------------------------------------------

class LooseCodeOkFailure : public LumoTest::BoxesTest {};

TEST_F(LooseCodeOkFailure, WritingTheCountedPiecesKeepsEveryLineUntilItSucceeds) {
    Native(
        "INSERT INTO BoxWork (BoxNo, Goods_No, ColorID, Long, S1, Quantity) VALUES "
        "('B0009','G001','01','0',1,1)");
    // Opened on the BoxWork table with editing allowed.
    frmBoxesBySm form({/*allowEdit=*/true, "BoxWork"});
    form.Load();
    form.show();
    form.fg1().SetRow(1);
    form.CmdDelete().click();  // the earlier line goes: a delete in the batch
    form.TxtBoxNo().setText("B0001");
    // The sample barcode twice and one barcode from the refused-pieces sample. The final check
    // expects one G001 line counting 2 in S1 and one G006 line counting 1.
    for (const char* code : {DemoData::Sample::Barcode, DemoData::Sample::Barcode,
                             DemoData::Sample::RefusedPieces[0].barcode}) {
        form.TxtBarcode().setText(code);
        QTest::keyClick(&form.TxtBarcode(), Qt::Key_Return);
    }
    ASSERT_TRUE(ui->Messages().empty()) << ui->Messages().front().text;
    const int statements = LumoTest::SweepEveryStatement(
        *connection, [&] { return LumoTest::DatabaseDump(*native); },
        [&] {
            ui->Clear();
            form.CmdOK().click();
            return !form.isVisible();
        },
        [&](const LumoTest::SweepRun&) {
            ExpectErrorBox(*ui, "确定失败,请重试!");
            // The grid must still hold both pending lines after each failure, so a later OK can
            // write them all.
            EXPECT_EQ(LumoTest::AllFieldLines(form.Sheet().Table()).size(), 2u)
                << "every pending line stays";
        });
    EXPECT_GT(statements, 2);
    EXPECT_FALSE(form.isVisible());
    // The completing OK must not leave the operator-cancel flag set.
    EXPECT_FALSE(Session().operatorCancel);
    EXPECT_EQ(Rows("SELECT BoxNo, Goods_No, S1, Quantity FROM BoxWork ORDER BY Goods_No"),
              (std::vector<std::string>{"B0001|G001|2|2", "B0001|G006|1|1"}));
}

// ---- the record set's batch ------------------------------------------------------------------

class BatchFailure : public LumoTest::DemoSessionTest {
  protected:
    //! A batch of an insert, an update and a delete on a keyed table.
    std::shared_ptr<Recordset> PendingColours() {
        auto rs = std::make_shared<Recordset>();
        // A static cursor with batch-optimistic locking keeps the edits in the record set until
        // UpdateBatch sends them.
        rs->Open("SELECT * FROM DictColor ORDER BY ColorID", connection, CursorType::Static,
                 LockType::BatchOptimistic);
        rs->MoveFirst();
        // First row renamed, second row deleted, new row Z9 added: three pending writes of
        // different kinds.
        rs->Collect("Color", Value(std::string("改名")));
        rs->MoveNext();
        rs->Delete();
        rs->AddNew();
        rs->Collect("ColorID", Value(std::string("Z9")));
        rs->Collect("Color", Value(std::string("新色")));
        rs->Update();
        return rs;
    }
    std::string Dump() { return LumoTest::DatabaseDump(*native); }

    //! Fails each statement of the batch in turn; returns how many statements it sends.
    int SweepUpdateBatch(Recordset& rs) {
        return LumoTest::SweepEveryStatement(
            *connection, [&] { return Dump(); },
            [&] {
                try {
                    rs.UpdateBatch();
                    return true;
                } catch (const LumoError& e) {
                    // Any failure must be the injected one, found in the description.
                    EXPECT_NE(e.Description().find(Injected), std::string::npos) << e.Description();
                    return false;
                }
            },
            [](const LumoTest::SweepRun&) {});
    }
};

TEST_F(BatchFailure, InsertsUpdatesAndDeletesOnAKeyedTable) {
    // The whole colour table as one comma-joined line, taken before the sweep to compare with the
    // state after it.
    const auto before = Scalar(
                            "SELECT group_concat(ColorID || '=' || Color, ',') FROM "
                            "(SELECT * FROM DictColor ORDER BY ColorID)")
                            .Text();
    auto rs = PendingColours();
    const int statements = SweepUpdateBatch(*rs);
    EXPECT_GE(statements, 4) << "the begin and three row writes at least";
    const auto after = Scalar(
                           "SELECT group_concat(ColorID || '=' || Color, ',') FROM "
                           "(SELECT * FROM DictColor ORDER BY ColorID)")
                           .Text();
    // The completing run must have applied the batch: the table differs, and both the new row and
    // the renamed one are present.
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("Z9=新色"), std::string::npos) << after;
    EXPECT_NE(after.find("=改名"), std::string::npos) << after;
}

TEST_F(BatchFailure, ATableWithoutKeyFindsItsRowsByValue) {
    // A table with no key holding two identical rows; the batch must change only one of them. The
    // expected 'a1,a5,c-' shows this: one ('a',1) becomes 5, the deleted last row b goes, and the
    // new row c has no quantity, shown as '-'.
    Native("CREATE TABLE Loose (Name varchar(10), Quantity int)");
    Native("INSERT INTO Loose VALUES ('a', 1), ('a', 1), ('b', 2)");
    auto rs = std::make_shared<Recordset>();
    rs->Open("SELECT * FROM Loose", connection, CursorType::Static, LockType::BatchOptimistic);
    rs->MoveFirst();
    rs->Collect("Quantity", Value(5));
    rs->MoveLast();
    rs->Delete();
    rs->AddNew();
    rs->Collect("Name", Value(std::string("c")));
    rs->Update();
    const int statements = SweepUpdateBatch(*rs);
    EXPECT_GE(statements, 4);
    EXPECT_EQ(
        Scalar(
            "SELECT group_concat(Name || Quantity, ',') FROM (SELECT Name, IFNULL(Quantity, '-') "
            "AS Quantity FROM Loose ORDER BY Name, Quantity)")
            .Text(),
        "a1,a5,c-");
}

TEST_F(BatchFailure, AFailingCommitKeepsThePendingChangesForAnotherTry) {
    // A failed commit must leave the batch pending: the later UpdateBatch writes the Z9 row
    // without any edit being repeated.
    auto rs = PendingColours();
    LumoTest::FailTheCommit(
        *connection, [&] { return Dump(); },
        [&] {
            try {
                rs->UpdateBatch();
                return true;
            } catch (const LumoError&) {
                return false;
            }
        });
    rs->UpdateBatch();
    EXPECT_EQ(Scalar("SELECT Color FROM DictColor WHERE ColorID = 'Z9'").Text(), "新色");
}

// Inside the caller's transaction the batch uses a savepoint: a failure there undoes the batch
// only.
TEST_F(BatchFailure, InsideATransactionAFailureUndoesTheBatchOnly) {
    auto rs = PendingColours();
    // The dump is taken before the caller's transaction begins, so the final comparison covers the
    // DictMUnit insert too.
    const std::string before = Dump();
    connection->BeginTrans();
    connection->Execute("INSERT INTO DictMUnit (MUnit) VALUES ('箱')");
    FailureInjection::Arm(*connection, 3);
    EXPECT_THROW(rs->UpdateBatch(), LumoError);
    // Disarmed before the rollback, so that only the batch meets the failure.
    FailureInjection::Disarm(*connection);
    connection->RollbackTrans();
    // No difference at all: the caller's insert and every batch write are gone after the caller's
    // rollback.
    EXPECT_EQ(LumoTest::DumpDifference(before, Dump()), "");
}

// ---- bill numbers ------------------------------------------------------------------------------

TEST_F(BatchFailure, BillNumberGenerationPassesTheFailureOn) {
    // The test expects A01000008 for prefix A01 with width 6. The sweep is told the operation
    // writes nothing, and a count of one means generation sends a single statement.
    const int statements = LumoTest::SweepEveryStatement(
        *connection, [&] { return Dump(); },
        [&] {
            try {
                EXPECT_EQ(NextBillID("Orders", "OrderID", "A01", 6, true), "A01000008");
                return true;
            } catch (const LumoError& e) {
                EXPECT_NE(e.Description().find(Injected), std::string::npos) << e.Description();
                return false;
            }
        },
        [](const LumoTest::SweepRun&) {}, {}, /*writes=*/false);
    EXPECT_EQ(statements, 1);
}

}  // namespace
