// The data-collector run of the box entry window: opening the file, taking its boxes, the error
// lines.
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/BoxSheet.h"
#include "LumoBusiness63/data/Transaction.h"
#include "LumoBusiness63/services/BusyGuard.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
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
        return collector_.Open(path, CollectorBoxColumn);
    });
}

void BoxSheet::CloneGatherData() {
    // The file read here becomes the one that OK rewrites.
    WithTrail("CloneGatherData", [&](Steps& at) {
        collector_.CloneOpened({{"箱号", DataType::VarChar, 20},
                                {"货号", DataType::VarChar, 20},
                                {"颜色编号", DataType::VarChar, 10},
                                {"内长", DataType::VarChar, 10},
                                {"错误信息", DataType::Char, 100}},
                               at);
    });
}

void BoxSheet::GatherLines(GatherProgress& progress) {
    const CollectorState::Run run(collector_, progress, *work_.table, "BoxNo");
    Recordset& collected = *collector_.CollectedLines();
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
    Recordset& collected = *collector_.CollectedLines();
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
                callback->BeforeReadBox(collector_.CollectedLines(), box, goods, color, length, "",
                                        carry + 1, message, work_.gathering, cancel);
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
        collector_.AddErrorLine({box, goods, color, length, message});
        return;
    }
    TakeGatheredBox(*recorded, carry);
    collector_.Taken(work_.table->Collect("BoxNo").Text());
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
}

}  // namespace LumoBusiness63
