#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/labels/LabelSheet.h"
#include "support/ScanEntryFixture.h"

namespace LumoTest {

//! The nine columns the conversion at OK expects, in their order.
inline constexpr const char* LabelWorkColumns =
    "CartonMark varchar(20), LabelNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), "
    "ColorID varchar(10), Color varchar(20), Long varchar(10), Size varchar(10), Quantity int";

//! The demo database as the session's connection (session customer C001), a scripted UI, an
//! application folder and a library folder of their own, and an empty label work table
//! "LabelWork" of the shape the host creates.
class LabelsTest : public ScanEntryTest {
  protected:
    void SetUp() override {
        ScanEntryTest::SetUp();
        LumoBusiness63::Session().customerID = "C001";
        CreateWorkTable(LabelWorkColumns);
    }

    void CreateWorkTable(const std::string& columns) {
        LumoBusiness63::Session().Db().Execute("CREATE TABLE LabelWork (" + columns + ")");
    }

    //! A sheet over LabelWork for the bill type, opened as the window opens it.
    std::unique_ptr<LumoBusiness63::LabelSheet> OpenSheet(
        LumoBusiness63::BillType type = LumoBusiness63::BillType::Order) {
        auto sheet = std::make_unique<LumoBusiness63::LabelSheet>(
            LumoBusiness63::ScanEntryRequest{type, "LabelWork", true, "C001", "W01", "S01"});
        sheet->OpenWorkTable();
        sheet->ReadSettings();
        return sheet;
    }

    //! The lines of an open record set, the named fields joined by "|".
    static std::vector<std::string> Lines(LumoBusiness63::Recordset& rs,
                                          const std::vector<std::string>& fields) {
        std::vector<std::string> lines;
        auto clone = rs.Clone();
        for (; !clone->Eof(); clone->MoveNext()) {
            std::string line;
            for (std::size_t i = 0; i < fields.size(); ++i)
                line +=
                    (i ? "|" : "") + LumoBusiness63::TrimBlanks(clone->Collect(fields[i]).Text());
            lines.push_back(line);
        }
        return lines;
    }

    void AllowSpanShopReturn() {
        Native("UPDATE Options SET Data = '1' WHERE Name = 'AllowSpanShopReturn'");
    }
};

//! A goods-label callback that records what it was handed and refuses chosen goods items.
class RecordingLabel : public LumoBusiness63::IGoodsLabel {
  public:
    struct Call {
        std::string label, goods, color, length, size;
        std::int32_t quantity;
        bool onCollectedLines;  // handed the collected lines instead of the work table
    };
    std::vector<Call> calls;
    std::string refuseGoods;
    std::shared_ptr<LumoBusiness63::Recordset> workTable;  // to tell the two record sets apart

    LumoBusiness63::Value BeforeReadGoodsLabel(const std::shared_ptr<LumoBusiness63::Recordset>& rs,
                                               const std::string& sGoodsLabel,
                                               const std::string& sGoods_No,
                                               const std::string& sColorID,
                                               const std::string& sLong, const std::string& sSize,
                                               std::int32_t nQuantity, bool& Cancel) override {
        calls.push_back({sGoodsLabel, sGoods_No, sColorID, sLong, sSize, nQuantity,
                         workTable && rs != workTable});
        if (!refuseGoods.empty() && sGoods_No == refuseGoods) Cancel = true;
        return {};
    }
};

}  // namespace LumoTest
