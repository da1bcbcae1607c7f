// The data-collector run of the goods-label window: opening the file, taking its labels, the
// error lines. The file itself is never rewritten.
#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/labels/LabelSheet.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"

namespace LumoBusiness63 {

namespace {

// Reads one field of the current record as text, with blanks trimmed.
std::string TrimmedText(Recordset& rs, const char* field) {
    return TrimBlanks(rs.Collect(field).Text());
}

}  // namespace

GatherFileCheck LabelSheet::OpenGatherFile(const std::string& path) {
    // Runs the open under a named error trail; the collector reads its label numbers from
    // CollectorLabelColumn.
    return WithTrail("OpenGatherFile", [&](Steps& at) {
        at(1);
        return collector_.Open(path, CollectorLabelColumn);
    });
}

void LabelSheet::CloneGatherData() {
    WithTrail("CloneGatherData", [&](Steps& at) {
        // The six columns match, in order, the six values that each AddErrorLine call in
        // GatherLine passes, so the error message comes last.
        collector_.CloneOpened({{"标签", DataType::VarChar, 20},
                                {"货号", DataType::VarChar, 20},
                                {"颜色编号", DataType::VarChar, 10},
                                {"内长", DataType::VarChar, 10},
                                {"尺码", DataType::VarChar, 10},
                                {"错误信息", DataType::Char, 100}},
                               at);
    });
}

void LabelSheet::GatherLines(GatherProgress& progress) {
    // The run object stays alive until the method returns, around the whole loop and the final
    // move on the work table.
    const CollectorState::Run run(collector_, progress, *table_, "LabelNo");
    Recordset& collected = *collector_.CollectedLines();
    MoveFirstSafe(collected);
    progress.Begin(collected.RecordCount());
    long done = 0;
    // Each collected line is handled in file order, and progress counts 1, 2, … up to RecordCount.
    for (; !collected.Eof(); collected.MoveNext()) {
        GatherLine();
        progress.Step(++done);
    }
    progress.End();
    // Leaves the work table on its first line after the appends.
    MoveFirstSafe(*table_);
}

void LabelSheet::GatherLine() {
    Recordset& collected = *collector_.CollectedLines();
    // The lookup uses the trimmed label, but the label test gets the text as read.
    const std::string asRead = collected.Collect(CollectorLabelColumn).Text();
    const std::string label = TrimBlanks(asRead);
    std::string goods, color, length, size, message;
    auto recorded = Session().Db().Execute(GoodsLabelSql::LabelRecord(label));
    // A label with no joined record is listed as an error line with empty goods, colour, length
    // and size.
    if (recorded->Eof()) {
        collector_.AddErrorLine({label, goods, color, length, size, "标签不存在!"});
        return;
    }
    goods = TrimmedText(*recorded, "Goods_No");
    color = TrimmedText(*recorded, "ColorID");
    length = TrimmedText(*recorded, "Long");
    size = TrimmedText(*recorded, "Size");
    // The refusal message is not announced by sound here while gathering_ is set.
    const LabelTestResult test = TestLabelAndAnnounce(asRead);
    if (!test.passed) {
        // A refusal without a message is the operator's No to the shop question: not listed.
        if (!TrimBlanks(test.message).empty())
            collector_.AddErrorLine({label, goods, color, length, size, test.message});
        return;
    }
    // The callback is told of one piece per line, and any cancel it sets is ignored, so the line
    // is still added.
    if (const std::shared_ptr<IGoodsLabel> callback = Session().goodsLabelCallback) {
        bool cancel = false;  // has no effect here
        callback->BeforeReadGoodsLabel(collector_.CollectedLines(), label, goods, color, length,
                                       size, 1, cancel);
    }
    Recordset& table = *table_;
    // Fields are copied trimmed from the joined lookup, except Quantity, which is copied as a
    // number.
    AddFilledRecord(table, [&] {
        table.Collect("LabelNo", Value(TrimmedText(*recorded, "LabelNo")));
        table.Collect("Goods_No", Value(goods));
        table.Collect("Goods_Name", Value(TrimmedText(*recorded, "Goods_name")));
        table.Collect("ColorID", Value(color));
        table.Collect("Color", Value(TrimmedText(*recorded, "Color")));
        table.Collect("Long", Value(length));
        table.Collect("Size", Value(size));
        table.Collect("Quantity", Value(recorded->Collect("Quantity").Number()));
    });
    // The collector is told of the label number as stored in the new row.
    collector_.Taken(table.Collect("LabelNo").Text());
}

}  // namespace LumoBusiness63
