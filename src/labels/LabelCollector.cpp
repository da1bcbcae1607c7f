// The data-collector run of the goods-label window: opening the file, taking its labels, the
// error lines. The file itself is never rewritten.
#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/labels/LabelSheet.h"
#include "LumoBusiness63/scanentry/ScannedNumbers.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"

namespace LumoBusiness63 {

namespace {

std::string TrimmedText(Recordset& rs, const char* field) {
    return TrimBlanks(rs.Collect(field).Text());
}

}  // namespace

GatherFileCheck LabelSheet::OpenGatherFile(const std::string& path) {
    return WithTrail("OpenGatherFile", [&](Steps& at) {
        at(1);
        return OpenCollectorFile(path, CollectorLabelColumn, opened_);
    });
}

void LabelSheet::CloneGatherData() {
    WithTrail("CloneGatherData", [&](Steps& at) {
        at(1);
        collected_ = LumoBusiness63::CollectedLines(opened_);
        at(2);
        errors_ = NewErrorLines({{"标签", DataType::VarChar, 20},
                                 {"货号", DataType::VarChar, 20},
                                 {"颜色编号", DataType::VarChar, 10},
                                 {"内长", DataType::VarChar, 10},
                                 {"尺码", DataType::VarChar, 10},
                                 {"错误信息", DataType::Char, 100}});
        opened_ = {};
    });
}

void LabelSheet::GatherLines(GatherProgress& progress) {
    gatheredLabels_.emplace();
    GatherRunScope scope(progress, gatheredLabels_);
    *gatheredLabels_ = NumberKeys(*table_, "LabelNo");
    Recordset& collected = *collected_;
    MoveFirstSafe(collected);
    progress.Begin(collected.RecordCount());
    long done = 0;
    for (; !collected.Eof(); collected.MoveNext()) {
        GatherLine();
        progress.Step(++done);
    }
    progress.End();
    MoveFirstSafe(*table_);
}

void LabelSheet::GatherLine() {
    Recordset& collected = *collected_;
    const std::string asRead = collected.Collect(CollectorLabelColumn).Text();
    const std::string label = TrimBlanks(asRead);
    std::string goods, color, length, size, message;
    auto recorded = Session().Db().Execute(GoodsLabelSql::LabelRecord(label));
    if (recorded->Eof()) {
        AddErrorLine(label, goods, color, length, size, "标签不存在!");
        return;
    }
    goods = TrimmedText(*recorded, "Goods_No");
    color = TrimmedText(*recorded, "ColorID");
    length = TrimmedText(*recorded, "Long");
    size = TrimmedText(*recorded, "Size");
    const LabelTestResult test = TestLabelAndAnnounce(asRead);
    if (!test.passed) {
        // A refusal without a message is the operator's No to the shop question: not listed.
        if (!TrimBlanks(test.message).empty())
            AddErrorLine(label, goods, color, length, size, test.message);
        return;
    }
    if (const std::shared_ptr<IGoodsLabel> callback = Session().goodsLabelCallback) {
        bool cancel = false;  // has no effect here
        callback->BeforeReadGoodsLabel(collected_, label, goods, color, length, size, 1, cancel);
    }
    Recordset& table = *table_;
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
    gatheredLabels_->insert(NumberKey(table.Collect("LabelNo").Text()));
    collected.Collect("Tag", Value(1));
    collected.Update();
}

void LabelSheet::AddErrorLine(const std::string& label, const std::string& goods,
                              const std::string& color, const std::string& length,
                              const std::string& size, const std::string& message) {
    Recordset& errors = *errors_;
    errors.AddNew();
    errors.Collect("标签", Value(label));
    errors.Collect("货号", Value(goods));
    errors.Collect("颜色编号", Value(color));
    errors.Collect("内长", Value(length));
    errors.Collect("尺码", Value(size));
    errors.Collect("错误信息", Value(message));
    errors.Update();
}

}  // namespace LumoBusiness63
