#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/Components.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/UiService.h"
#include "services/DemoSession.h"
#include "support/TempDir.h"

namespace LumoTest {

//! The demo database as the session's connection, a scripted UI, an application folder and a
//! library folder of their own (no rule plugin there), and an empty box work table "BoxWork".
class BoxesTest : public DemoSessionTest {
protected:
    void SetUp() override {
        DemoSessionTest::SetUp();
        ui = std::make_shared<LumoBusiness63::ScriptedUi>();
        previousUi = LumoBusiness63::SetUi(ui);
        std::filesystem::create_directories(app.Path());
        LumoBusiness63::Session().appPath = app.Path().string() + "/";
        setenv("LUMO_LIBRARY_PATH", (library.Path().string() + "/").c_str(), 1);
        LumoBusiness63::Components::SetPluginFolder(library.Path().string() + "/components/");
        LumoBusiness63::Session().Db().Execute(
            "CREATE TABLE BoxWork (BoxNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), "
            "ColorID varchar(10), Color varchar(20), Long varchar(10), S1 int, S2 int, S3 int, "
            "S4 int, S5 int, S6 int, S7 int, S8 int, S9 int, S10 int, Quantity int)");
    }
    void TearDown() override {
        LumoBusiness63::SetUi(previousUi);
        LumoBusiness63::Components::SetPluginFolder("");
        unsetenv("LUMO_LIBRARY_PATH");
        DemoSessionTest::TearDown();
    }

    //! The work table opened as the box windows open it.
    std::shared_ptr<LumoBusiness63::Recordset> OpenWorkTable() {
        auto rs = std::make_shared<LumoBusiness63::Recordset>();
        rs->Open("SELECT * FROM BoxWork", LumoBusiness63::Session().connection,
                 LumoBusiness63::CursorType::Static, LumoBusiness63::LockType::BatchOptimistic);
        return rs;
    }

    //! Rows of a native query, fields joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        auto rs = native->Execute(sql);
        for (; !rs->Eof(); rs->MoveNext()) {
            std::string row;
            for (int i = 0; i < rs->FieldCount(); ++i) row += (i ? "|" : "") + rs->GetValue(i).Text();
            rows.push_back(row);
        }
        return rows;
    }

    //! The texts of the messages shown so far.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : ui->Messages()) texts.push_back(m.text);
        return texts;
    }

    void WriteSettings(const std::string& text) {
        std::ofstream(app.Path() / "Qorm.INI", std::ios::binary) << text;
    }

    TempDir app;
    TempDir library;
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui;
    std::shared_ptr<LumoBusiness63::UiService> previousUi;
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

    LumoBusiness63::Value BeforeReadBox(const std::shared_ptr<LumoBusiness63::Recordset>&,
                                        const std::string& sBoxNo, const std::string& sGoods_No,
                                        const std::string& sColorID, const std::string& sLong,
                                        const std::string& sSize, std::int32_t nQuantity,
                                        std::string& sMessage, bool& lGatherDataing,
                                        bool& Cancel) override {
        before.push_back({sBoxNo, sGoods_No, sColorID, sLong, sSize, nQuantity, 0, 0, lGatherDataing});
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
        after.push_back({sBoxNo, sGoods_No, sColorID, sLong, sSize, nQuantity, nDpPrice, nBalancePrice});
        nDpPrice = dpPrice;
        nBalancePrice = balancePrice;
    }
    void Load(LumoBusiness63::BoxWindow&) override { ++loads; }
};

}  // namespace LumoTest
