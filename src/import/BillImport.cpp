// The bill-line import: file rows into goods lines and size-detail rows.
#include "LumoBusiness63/import/BillImport.h"

#include <unordered_map>
#include <unordered_set>

#include "GoodsDictionary.h"
#include "ImportStaging.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

using namespace ImportDetail;

namespace {

constexpr int LineDigits = 3;

// Where a price column of the file goes in the goods lines, by the bill's key name.
struct PricePair {
    const char* column;
    const char* field;
};

std::vector<PricePair> PricePairs(const std::string& mainIDName) {
    if (EqualsNoCase(mainIDName, "DeliveryID"))
        return {{"零售价", "BalancePrice"}, {"结算价", "UnitPrice"}};
    if (EqualsNoCase(mainIDName, "Purchase_ID")) return {{"采购价", "Price"}};
    if (EqualsNoCase(mainIDName, "PuReceiptID")) return {{"采购价", "UnitPrice"}};
    if (EqualsNoCase(mainIDName, "PuReturnID"))
        return {{"结算价", "BalancePrice"}, {"采购价", "UnitPrice"}};
    if (EqualsNoCase(mainIDName, "CheckID"))
        return {{"零售价", "UnitPrice"}, {"结算价", "BalancePrice"}, {"折让价", "DiscountPrice"}};
    return {{"零售价", "UnitPrice"}, {"结算价", "BalancePrice"}};
}

// An optional column that takes effect: its index in the file and in the goods lines.
struct Mapped {
    int column;
    int field;
};

}  // namespace

// One import's working state: the staged record sets, the keys of their lines and the
// dictionary answers already asked.
struct BillImport::Row {
    std::string goods, colour, length, size;              // as read, trimmed
    std::string goodsKey, colourKey, lengthKey, sizeKey;  // folded for comparing
    const Value* quantity = nullptr;
};

struct BillImport::Merge {
    Merge(const ImportRequest& request, Recordset& source)
        : goods(EmptyLike(*request.rsGoods)), detail(EmptyLike(*request.rsDetail)) {
        goodsCol = source.Fields().Find("货号");
        colourCol = source.Fields().Find("颜色编号");
        lengthCol = source.Fields().Find("内长");
        sizeCol = source.Fields().Find("尺码");
        quantityCol = source.Fields().Find("数量");
        for (const auto& [column, field] :
             std::initializer_list<std::pair<const char*, const char*>>{
                 {"等级", "Grade"}, {"仓位", "Location"}, {"箱号", "CartonMark"}}) {
            const int c = source.Fields().Find(column), f = goods->Fields().Find(field);
            if (c >= 0 && f >= 0) options.push_back({c, f});
        }
        for (const PricePair& p : PricePairs(request.MainIDName)) {
            const int c = source.Fields().Find(p.column), f = goods->Fields().Find(p.field);
            if (c >= 0 && f >= 0) prices.push_back({c, f});
        }
        mainIdField = goods->Fields().IndexOf(request.MainIDName);
        goodsIdField = goods->Fields().IndexOf(request.GoodsIDName);
        goodsNoField = goods->Fields().IndexOf("Goods_no");
        detailIdField = detail->Fields().IndexOf(request.GoodsIDName);
        colourField = detail->Fields().IndexOf("ColorID");
        lengthField = detail->Fields().IndexOf("Long");
    }

    std::shared_ptr<Recordset> goods, detail;
    int goodsCol, colourCol, lengthCol, sizeCol, quantityCol;
    std::vector<Mapped> options, prices;
    int mainIdField, goodsIdField, goodsNoField, detailIdField, colourField, lengthField;
    int counter = 0;
    std::unordered_map<std::string, long> goodsLines, detailRows;  // key -> staged row
    GoodsDictionary dictionary;
    std::unordered_map<std::string, int> sizeFields;
};

namespace {

std::string TextAt(Recordset& source, int column) {
    return column < 0 ? std::string() : TrimBlanks(source.GetValue(column).Text());
}

const Value& Required(Recordset& source, int column, const char* name) {
    if (column < 0)
        throw LumoError(ErrorNumber::ItemNotFound,
                        std::string("Item cannot be found in the collection corresponding to the "
                                    "requested name or ordinal: ") +
                            name);
    return source.GetValue(column);
}

}  // namespace

BillImport::BillImport(ImportRequest request) : request_(std::move(request)) {}
BillImport::~BillImport() = default;

std::string BillImport::HelpText() {
    return "导入文件格式:\r\n\r\n必备字段:货号,颜色编号,内长,尺码,数量";
}

bool BillImport::JudgeFormat(Recordset& source) {
    return WithTrail("JudgeFormat", [&](Steps& at) {
        at(1);
        for (const char* name : {"货号", "颜色编号", "内长", "尺码"})
            if (!FieldExists(source, name)) {
                at(2);
                Ui().Message(ImportText::BadFormat, MessageIcon::Critical, MessageButtons::OK,
                             DefaultButton::First, ImportText::Prompt);
                return false;
            }
        return true;
    });
}

bool BillImport::ImportButton(const ImportChoice& choice, ImportView& view) {
    Steps at;
    try {
        auto source = ImportFront::OpenChosenFile(choice, view, /*withDbq=*/true, at);
        if (!source) return false;
        at(4);
        if (!JudgeFormat(*source)) return false;
        at(5);
        Import(*source, view);
        at(6);
        source.reset();
        at(7);
        if (errors_->RecordCount() > 0) view.ShowResult(errors_);
        return true;
    } catch (...) {
        ShowErrorBox(ImportText::ImportFailed, ImportText::ErrorTitle, at);
        return false;
    }
}

// The dictionary checks of one row, in their order, answered from what was read for the file.
std::optional<std::string> BillImport::JudgeInfo(Merge& m, const Row& row) {
    return WithTrail("JudgeInfo", [&](Steps& at) -> std::optional<std::string> {
        at(1);
        const std::string& goods = row.goods;
        if (!m.dictionary.Exists(row.goodsKey)) return "货号[" + goods + "]不存在";
        at(2);
        if (!m.dictionary.HasColour(row.goodsKey, row.colourKey))
            return "货号[" + goods + "]没有颜色[" + row.colour + "]";
        at(3);
        if (!m.dictionary.HasLength(row.goodsKey, row.lengthKey))
            return "货号[" + goods + "]没有内长[" + row.length + "]";
        at(4);
        if (!m.dictionary.HasSize(row.goodsKey, row.sizeKey))
            return "货号[" + goods + "]没有尺码[" + row.size + "]";
        return std::nullopt;
    });
}

// Goods lines are keyed by goods number, grade, location, carton mark and prices, compared as
// the record set's filter compares (letters without regard to case, trailing blanks ignored);
// detail rows by goods line, colour and length. The keys are kept in maps, so that a long file
// does not search the lines again for every row.
void BillImport::MergeRow(Merge& m, Recordset& source, const Row& row) {
    WithTrail("ImportData", [&](Steps& at) {
        at(1);
        std::string key = row.goodsKey;
        for (const Mapped& o : m.options) key += '\x1f' + ToUpperAscii(TextAt(source, o.column));
        for (const Mapped& p : m.prices)
            key += '\x1f' + NumberText(NumericValueOfText(TextAt(source, p.column)));
        at(2);
        long line;
        if (auto it = m.goodsLines.find(key); it != m.goodsLines.end()) {
            line = it->second;
        } else {
            ++m.counter;
            const std::string lineId =
                request_.BillID + PadLeftBytes(Value(m.counter), LineDigits, "0");
            AddFilledRecord(*m.goods, [&] {
                m.goods->SetValue(m.mainIdField, Value(request_.BillID));
                m.goods->SetValue(m.goodsIdField, Value(lineId));
                m.goods->SetValue(m.goodsNoField, Value(row.goods));
                for (const Mapped& o : m.options)
                    m.goods->SetValue(o.field, Value(TextAt(source, o.column)));
                // SetPrice: the trimmed text, converted by the record set to the field's type.
                for (const Mapped& p : m.prices)
                    m.goods->SetValue(p.field, Value(TextAt(source, p.column)));
            });
            line = m.goods->ViewCount() - 1;
            m.goodsLines.emplace(std::move(key), line);
        }
        at(3);
        const Value& lineId = m.goods->ValueAt(line, m.goodsIdField);
        std::string detailKey =
            std::to_string(line) + '\x1f' + row.colourKey + '\x1f' + row.lengthKey;
        at(4);
        const std::string sizeKey = row.goodsKey + '\x1f' + row.sizeKey;
        auto field = m.sizeFields.find(sizeKey);
        if (field == m.sizeFields.end())
            field = m.sizeFields
                        .emplace(sizeKey, m.detail->Fields().IndexOf(
                                              m.dictionary.FieldOfSize(row.goodsKey, row.sizeKey)))
                        .first;
        at(5);
        long detailRow;
        if (auto it = m.detailRows.find(detailKey); it != m.detailRows.end()) {
            detailRow = it->second;
        } else {
            AddFilledRecord(*m.detail, [&] {
                m.detail->SetValue(m.detailIdField, lineId);
                m.detail->SetValue(m.colourField, Value(row.colour));
                m.detail->SetValue(m.lengthField, Value(row.length));
            });
            detailRow = m.detail->ViewCount() - 1;
            m.detailRows.emplace(std::move(detailKey), detailRow);
        }
        at(6);
        // Both read as decimal numbers (a number's value is that of its text; empty counts as 0).
        const double sum =
            m.detail->ValueAt(detailRow, field->second).Number() + row.quantity->Number();
        m.detail->SetValueAt(detailRow, field->second, Value(sum));
    });
}

void BillImport::Import(Recordset& source, ImportView& view) {
    WithTrail("ImportData", [&](Steps& at) {
        at(1);
        if (!request_.rsGoods || !request_.rsDetail)
            throw LumoError(ErrorNumber::InvalidArgument, "The bill's record sets are missing");
        errors_ = ImportFront::CreateErrorRS(source);
        at(2);
        Merge m(request_, source);
        at(3);
        // The dictionary answers for every goods item of the file, read at once.
        {
            std::unordered_set<std::string> seen;
            std::vector<std::string> goods;
            if (m.goodsCol >= 0)
                for (long r = 0; r < source.ViewCount(); ++r) {
                    std::string g = TrimBlanks(source.ValueAt(r, m.goodsCol).Text());
                    if (seen.insert(GoodsDictionary::Fold(g)).second) goods.push_back(std::move(g));
                }
            m.dictionary.Load(goods, Session().operatorNo);
        }
        const long total = source.RecordCount();
        long done = 0;
        MoveFirstSafe(source);
        for (; !source.Eof(); source.MoveNext()) {
            try {
                // Each row: the dictionary checks, then the merge into the staged lines.
                Row row;
                row.goods = TextAt(source, m.goodsCol);
                row.colour = TextAt(source, m.colourCol);
                row.length = TextAt(source, m.lengthCol);
                row.size = TextAt(source, m.sizeCol);
                row.goodsKey = GoodsDictionary::Fold(row.goods);
                row.colourKey = GoodsDictionary::Fold(row.colour);
                row.lengthKey = GoodsDictionary::Fold(row.length);
                row.sizeKey = GoodsDictionary::Fold(row.size);
                row.quantity = &Required(source, m.quantityCol, "数量");
                // The quantity must fit a 32-bit integer; an empty one counts as 0.
                if (!row.quantity->IsNull()) (void)row.quantity->ToLong();
                if (auto refusal = JudgeInfo(m, row))
                    ImportFront::AddErrorRow(*errors_, source, *refusal);
                else
                    MergeRow(m, source, row);
            } catch (...) {
                // The operator learns which line of the file failed: the heading is line 1.
                LumoError e = PendingError(std::current_exception());
                throw LumoError(e.Number(),
                                "文件第" + std::to_string(source.AbsolutePosition() + 1) +
                                    "行: " + e.Description(),
                                e.Source(), e.Line());
            }
            if (++done % 200 == 0) view.Progress(done, total);
        }
        view.Progress(done, total);
        at(4);
        // The staged lines are cleaned as the host's would be, then replace the host's lines.
        DeleteEmptyRow(*m.goods, *m.detail, request_.GoodsIDName);
        at(5);
        const std::string detailFilter = m.detail->GetFilter();
        m.goods->SetFilter("");
        m.detail->SetFilter("");
        ReplaceRows(*m.goods, *request_.rsGoods);
        ReplaceRows(*m.detail, *request_.rsDetail);
        // The detail set as DeleteEmptyRow leaves it: filtered to the last goods line.
        request_.rsDetail->SetFilter(detailFilter);
        MoveFirstSafe(*request_.rsGoods);
    });
}

}  // namespace LumoBusiness63
