/*
 * Answers goods questions for a whole import from a few chunked statements instead of several per
 * bill line. Load first asks whether the operator holds the brand row that grants every brand,
 * which picks the statement for the allowed goods, then fills the allowed goods, the goods-colour
 * and goods-length pairs and the goods-size pairs with their size columns. Every text is passed
 * through Fold before it is stored. The question methods look up their arguments as given, so
 * callers must fold them first, and they only give meaningful answers after Load.
 */
#include "GoodsDictionary.h"

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63::ImportDetail {

namespace {

// At most 300 goods numbers go into one IN list: 650 numbers run each statement three times, with
// 300, 300 and 50 numbers.
constexpr std::size_t ChunkSize = 300;

// Joins the two texts with the 0x1F unit separator, so ("AB","C") and ("A","BC") give different
// keys.
std::string Key(const std::string& a, const std::string& b) {
    std::string key;
    key.reserve(a.size() + b.size() + 1);
    key += a;
    key += '\x1f';
    key += b;
    return key;
}

std::string FoldedKey(const std::string& a, const std::string& b) {
    return Key(GoodsDictionary::Fold(a), GoodsDictionary::Fold(b));
}

// Runs the statement for each chunk of the goods numbers: "{goods}" stands for the quoted list.
template <class Row>
void ForChunks(const std::vector<std::string>& goods, const std::string& statement, Row row) {
    // Each number is escaped with SqlText and quoted, giving a list such as 'A1','B2'. Only the
    // first "{goods}" in the statement is replaced.
    for (std::size_t from = 0; from < goods.size(); from += ChunkSize) {
        std::string list;
        for (std::size_t i = from; i < goods.size() && i < from + ChunkSize; ++i)
            list += (list.empty() ? "'" : ",'") + SqlText(goods[i]) + "'";
        std::string sql = statement;
        sql.replace(sql.find("{goods}"), 7, list);
        auto rs = Session().Db().Execute(sql);
        for (; !rs->Eof(); rs->MoveNext()) row(*rs);
    }
}

}  // namespace

// Only ASCII letters are raised and only trailing blanks are removed: " ab  " becomes " AB".
std::string GoodsDictionary::Fold(const std::string& text) {
    std::string s = ToUpperAscii(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void GoodsDictionary::Load(const std::vector<std::string>& goods, const std::string& operatorNo) {
    // With no goods, no statement is run and the sets stay as they are. Loading again adds to the
    // sets and does not clear them.
    if (goods.empty()) return;
    const std::string user = SqlText(operatorNo);
    // The operator may use every brand, or those of RightBrand.
    auto all = Session().Db().Execute("SELECT Brand FROM RightBrand WHERE UserNo='" + user +
                                      "' AND Brand='全部'");
    // With the all-brands row, every requested number found in Goods is allowed. Without it, only
    // numbers whose brand is joined to the operator's RightBrand rows are allowed.
    const std::string allowed =
        !all->Eof() ? "SELECT Goods_No FROM Goods WHERE Goods_No IN ({goods})"
                    : "SELECT B.Goods_No FROM RightBrand A INNER JOIN Goods B ON A.Brand=B.Brand"
                      " WHERE A.UserNo='" +
                          user + "' AND B.Goods_No IN ({goods})";
    ForChunks(goods, allowed, [&](Recordset& rs) { goods_.insert(Fold(rs.GetValue(0).Text())); });
    ForChunks(goods, "SELECT Goods_No, ColorID FROM GoodsColor WHERE Goods_No IN ({goods})",
              [&](Recordset& rs) {
                  colours_.insert(FoldedKey(rs.GetValue(0).Text(), rs.GetValue(1).Text()));
              });
    ForChunks(goods, "SELECT Goods_No, Long FROM GoodsLong WHERE Goods_No IN ({goods})",
              [&](Recordset& rs) {
                  lengths_.insert(FoldedKey(rs.GetValue(0).Text(), rs.GetValue(1).Text()));
              });
    ForChunks(goods, "SELECT Goods_No, Size, FieldName FROM vGoodsSize WHERE Goods_No IN ({goods})",
              [&](Recordset& rs) {
                  // emplace keeps the first column when a goods-size pair comes back more than
                  // once.
                  sizes_.emplace(FoldedKey(rs.GetValue(0).Text(), rs.GetValue(1).Text()),
                                 rs.GetValue(2).Text());
              });
}

bool GoodsDictionary::Exists(const std::string& goods) const {
    // The argument is not folded here: "ab" misses an item stored as "AB".
    return goods_.contains(goods);
}

bool GoodsDictionary::HasColour(const std::string& goods, const std::string& colour) const {
    return colours_.contains(Key(goods, colour));
}

bool GoodsDictionary::HasLength(const std::string& goods, const std::string& length) const {
    return lengths_.contains(Key(goods, length));
}

bool GoodsDictionary::HasSize(const std::string& goods, const std::string& size) const {
    return sizes_.contains(Key(goods, size));
}

std::string GoodsDictionary::FieldOfSize(const std::string& goods, const std::string& size) const {
    auto it = sizes_.find(Key(goods, size));
    // Gives "" when the pair is unknown, the same answer HasSize gives as false.
    return it == sizes_.end() ? std::string() : it->second;
}

}  // namespace LumoBusiness63::ImportDetail
