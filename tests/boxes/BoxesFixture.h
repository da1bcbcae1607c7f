#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/Components.h"
#include "support/ScanEntryFixture.h"

namespace LumoTest {

//! The demo database as the session's connection, a scripted UI, an application folder and a
//! library folder of their own (no rule plugin there), and an empty box work table "BoxWork".
class BoxesTest : public ScanEntryTest {
  protected:
    void SetUp() override {
        ScanEntryTest::SetUp();
        std::filesystem::create_directories(app.Path());
        LumoBusiness63::Components::SetPluginFolder(library.Path().string() + "/components/");
        LumoBusiness63::Session().Db().Execute(
            "CREATE TABLE BoxWork (BoxNo varchar(20), Goods_No varchar(20), Goods_Name "
            "varchar(50), "
            "ColorID varchar(10), Color varchar(20), Long varchar(10), S1 int, S2 int, S3 int, "
            "S4 int, S5 int, S6 int, S7 int, S8 int, S9 int, S10 int, Quantity int)");
    }
    void TearDown() override {
        LumoBusiness63::Components::SetPluginFolder("");
        ScanEntryTest::TearDown();
    }

    //! The work table opened as the box windows open it.
    std::shared_ptr<LumoBusiness63::Recordset> OpenWorkTable() {
        auto rs = std::make_shared<LumoBusiness63::Recordset>();
        rs->Open("SELECT * FROM BoxWork", LumoBusiness63::Session().connection,
                 LumoBusiness63::CursorType::Static, LumoBusiness63::LockType::BatchOptimistic);
        return rs;
    }
};

//! A box callback that prices every line and refuses chosen goods items or lines, and records
//! what it was handed.
class RecordingBox : public LumoBusiness63::IBox {
  public:
    struct Call {
        std::string box, goods, color, length, size;
        std::int32_t quantity;
        float dpIn = 0, balanceIn = 0;  // AfterReadBox: the prices handed in
        bool gathering = false;
    };
    std::vector<Call> before, after;
    std::string refuseGoods;      // Cancel for this goods item
    int refuseCall = 0;           // Cancel at this BeforeReadBox call (1-based)
    std::string messageForGoods;  // sMessage for this goods item (without Cancel)
    bool cancelOnly = false;      // Cancel every line without a message
    float dpPrice = 0, balancePrice = 0;
    int loads = 0;
    //! What the host does first in BeforeReadBox, given the box number (writes, fails, ...).
    std::function<void(const std::string& box)> onBefore;

    LumoBusiness63::Value BeforeReadBox(const std::shared_ptr<LumoBusiness63::Recordset>&,
                                        const std::string& sBoxNo, const std::string& sGoods_No,
                                        const std::string& sColorID, const std::string& sLong,
                                        const std::string& sSize, std::int32_t nQuantity,
                                        std::string& sMessage, bool& lGatherDataing,
                                        bool& Cancel) override {
        if (onBefore) onBefore(sBoxNo);
        before.push_back(
            {sBoxNo, sGoods_No, sColorID, sLong, sSize, nQuantity, 0, 0, lGatherDataing});
        if (!refuseGoods.empty() && sGoods_No == refuseGoods) Cancel = true;
        if (refuseCall == static_cast<int>(before.size())) Cancel = true;
        if (!messageForGoods.empty() && sGoods_No == messageForGoods)
            sMessage = "主机拒收" + sGoods_No;
        if (cancelOnly) Cancel = true;
        return {};
    }
    void AfterReadBox(const std::shared_ptr<LumoBusiness63::Recordset>&, const std::string& sBoxNo,
                      const std::string& sGoods_No, const std::string& sColorID,
                      const std::string& sLong, const std::string& sSize, std::int32_t nQuantity,
                      float& nDpPrice, float&, float& nBalancePrice) override {
        after.push_back(
            {sBoxNo, sGoods_No, sColorID, sLong, sSize, nQuantity, nDpPrice, nBalancePrice});
        nDpPrice = dpPrice;
        nBalancePrice = balancePrice;
    }
    void Load(LumoBusiness63::BoxWindow&) override { ++loads; }
};

}  // namespace LumoTest
