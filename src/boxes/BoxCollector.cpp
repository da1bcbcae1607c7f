// The data-collector run of the box entry window: opening the file, taking its boxes, the error
// lines.
#include "LumoBusiness63/boxes/BoxSheet.h"
#include "LumoBusiness63/data/Transaction.h"
#include "LumoBusiness63/scanentry/ScannedNumbers.h"
#include "LumoBusiness63/services/BusyGuard.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/SessionContext.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

namespace BoxSheetSql {

std::string GatheredBoxRecord(const std::string& boxNo, int sizeCount) {
    return "SELECT BoxNo, Goods_No, ColorID, Long " + SizeColumnList(sizeCount) + "\r\n" +
           " FROM BoxDetail\r\n" + " WHERE BoxNo = '" + SqlText(boxNo) + "'\r\n";
}

}  // namespace BoxSheetSql

GatherFileCheck BoxSheet::OpenGatherFile(const std::string& path) {
    return WithTrail("OpenGatherFile", [&](Steps& at) {
        at(1);
        const GatherFileCheck check = OpenCollectorFile(path, CollectorBoxColumn, opened_);
        if (check.accepted) openedPath_ = path;
        return check;
    });
}

void BoxSheet::CloneGatherData() {
    WithTrail("CloneGatherData", [&](Steps& at) {
        at(1);
        collected_ = LumoBusiness63::CollectedLines(opened_);
        at(2);
        errors_ = NewErrorLines({{"箱号", DataType::VarChar, 20},
                                 {"货号", DataType::VarChar, 20},
                                 {"颜色编号", DataType::VarChar, 10},
                                 {"内长", DataType::VarChar, 10},
                                 {"错误信息", DataType::Char, 100}});
        // Only a file that was read becomes the one that OK rewrites, together with its lines.
        gatherPath_ = openedPath_;
        gatherEncoding_ = opened_.encoding;
        opened_ = {};
    });
}

void BoxSheet::GatherLines(GatherProgress& progress) {
    gatheredBoxes_.emplace();
    GatherRunScope scope(progress, gatheredBoxes_);
    *gatheredBoxes_ = NumberKeys(*work_.table, "BoxNo");
    Recordset& collected = *collected_;
    MoveFirstSafe(collected);
    progress.Begin(collected.RecordCount());
    std::int32_t carry = 0;  // pieces of the box taken last, for the host's callback
    long done = 0;
    // The size columns are read once per run; a changed size dictionary counts from the next.
    const int sizeCount = GetSizeCount(1);
    {
        // The window's row-change handling waits for the titles refreshed after the run.
        BusyGuard busy(work_.busy);
        for (; !collected.Eof(); collected.MoveNext()) {
            GatherLine(sizeCount, carry);
            progress.Step(++done);
        }
    }
    progress.End();
    MoveFirstSafe(*work_.table);
    if (work_.refreshSizeTitles) work_.refreshSizeTitles();
}

void BoxSheet::GatherLine(int sizeCount, std::int32_t& carry) {
    Recordset& collected = *collected_;
    const std::string asRead = collected.Collect(CollectorBoxColumn).Text();
    const std::string box = TrimBlanks(asRead);
    std::string goods, color, length, message;
    // The line's look-ups share one read snapshot instead of one each, held only where the run
    // just reads and fills its own lines: not over the host's callback or a message of the box
    // test, and not past the line (the progress step may let the window process its messages).
    ReadSnapshot lookups(Session().Db());
    if (!TestBoxMayShowNotice(bill_)) lookups.Hold();
    auto recorded = Session().Db().Execute(BoxSheetSql::GatheredBoxRecord(asRead, sizeCount));
    if (recorded->Eof()) {
        message = "箱号不存在!";
    } else {
        goods = TrimBlanks(recorded->Collect("Goods_No").Text());
        color = TrimBlanks(recorded->Collect("ColorID").Text());
        length = TrimBlanks(recorded->Collect("Long").Text());
        const BoxTestResult test = TestBoxAndAnnounce(asRead);
        if (!test.passed) message = test.message;
        bool cancel = false;
        if (test.passed) {
            if (const std::shared_ptr<IBox> callback = Session().boxCallback) {
                lookups.Release();
                callback->BeforeReadBox(collected_, box, goods, color, length, "", carry + 1,
                                        message, work_.gathering, cancel);
            }
        }
        lookups.Hold();
        if (test.passed && !cancel) {
            if (!GoodsExists(goods, /*checkRight=*/false))
                message = "货号不存在!";
            else if (!gInCheck("GoodsColor", "Goods_No", Value(goods), "ColorId", Value(color)))
                message = "颜色不存在!";
            else if (!gInCheck("GoodsLong", "Goods_No", Value(goods), "Long", Value(length)))
                message = "内长不存在!";
        }
    }
    if (!TrimBlanks(message).empty()) {
        AddErrorLine(box, goods, color, length, message);
        return;
    }
    TakeGatheredBox(*recorded, carry);
    collected.Collect("Tag", Value(1));
    collected.Update();
}

void BoxSheet::TakeGatheredBox(Recordset& recorded, std::int32_t& carry) {
    Recordset& table = *work_.table;
    const std::string goods = TrimBlanks(recorded.Collect("Goods_No").Text());
    const std::string color = TrimBlanks(recorded.Collect("ColorID").Text());
    AddFilledRecord(table, [&] {
        double pieces = 0;
        for (int i = 0; i < recorded.FieldCount(); ++i) {
            const std::string& name = recorded.FieldDefinition(i).name;
            if (!FieldExists(table, name)) continue;
            table.Collect(name, recorded.GetValue(i));
            if (IsSizeField(name, ""))
                pieces = RoundHalfEven(pieces + recorded.GetValue(i).Number());
        }
        carry = static_cast<std::int32_t>(pieces);
        table.Collect("Goods_Name", Value(GetGoodsInfo(goods, "Goods_Name")));
        table.Collect("Color", Value(GetColorInfo(color, goods, "Color")));
        table.Collect("Quantity", Value(carry));
    });
    gatheredBoxes_->insert(NumberKey(table.Collect("BoxNo").Text()));
}

void BoxSheet::AddErrorLine(const std::string& box, const std::string& goods,
                            const std::string& color, const std::string& length,
                            const std::string& message) {
    Recordset& errors = *errors_;
    errors.AddNew();
    errors.Collect("箱号", Value(box));
    errors.Collect("货号", Value(goods));
    errors.Collect("颜色编号", Value(color));
    errors.Collect("内长", Value(length));
    errors.Collect("错误信息", Value(message));
    errors.Update();
}

}  // namespace LumoBusiness63
