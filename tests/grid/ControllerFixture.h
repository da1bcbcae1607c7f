#pragma once

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/UiService.h"
#include "services/DemoSession.h"
#include "support/TempDir.h"

namespace LumoTest {

//! The demo database as the session's connection, a scripted UI, a library folder of its own
//! (layout files) and a window "frmLines" ("货品行") holding a grid bound to a line table of the
//! database: Goods_No, ColorID, S1, S2, UnitPrice, Discount, Remark.
class GridWindowTest : public DemoSessionTest {
  protected:
    void SetUp() override {
        DemoSessionTest::SetUp();
        ui = std::make_shared<LumoBusiness63::ScriptedUi>();
        previousUi = LumoBusiness63::SetUi(ui);
        setenv("LUMO_LIBRARY_PATH", (library.Path().string() + "/").c_str(), 1);
        window.setObjectName("frmLines");
        window.setWindowTitle(QString::fromUtf8("货品行"));
        grid = new LumoBusiness63::FlexGrid(&window);
        grid->setObjectName("fg1");
        grid->setGeometry(0, 0, 600, 300);
        window.resize(600, 300);
    }
    void TearDown() override {
        LumoBusiness63::SetUi(previousUi);
        unsetenv("LUMO_LIBRARY_PATH");
        DemoSessionTest::TearDown();
    }

    //! Creates the line table with one line per goods number (S1 = 1, 2, ...; UnitPrice 10 each)
    //! and opens it as the windows open their work tables.
    std::shared_ptr<LumoBusiness63::Recordset> Lines(
        const std::vector<std::string>& goods, const std::string& columns =
                                                   "Goods_No varchar(20), ColorID varchar(10), "
                                                   "S1 int, S2 int, UnitPrice money, "
                                                   "Discount numeric(8,2), Remark varchar(20)") {
        LumoBusiness63::Session().Db().Execute("CREATE TABLE Lines (" + columns + ")");
        int n = 0;
        for (const std::string& g : goods)
            LumoBusiness63::Session().Db().Execute("INSERT INTO Lines (Goods_No, S1) VALUES ('" +
                                                   g + "', " + std::to_string(++n) + ")");
        auto rs = std::make_shared<LumoBusiness63::Recordset>();
        rs->Open("SELECT * FROM Lines", LumoBusiness63::Session().connection,
                 LumoBusiness63::CursorType::Static, LumoBusiness63::LockType::BatchOptimistic);
        return rs;
    }

    void ShowWindow() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        grid->setFocus();
    }

    //! The goods numbers of the visible lines, in order.
    static std::vector<std::string> GoodsOf(LumoBusiness63::Recordset& rs) {
        std::vector<std::string> goods;
        auto lines = rs.Clone();
        for (; !lines->Eof(); lines->MoveNext()) goods.push_back(lines->Collect("Goods_No").Text());
        return goods;
    }

    QLineEdit* Editor() { return grid->findChild<QLineEdit*>(); }

    //! Opens the cell editor on the cell, types the text and presses Enter.
    void TypeIntoCell(int row, int col, const std::string& text) {
        grid->Select(row, col);
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_NE(Editor(), nullptr);
        Editor()->setText(QString::fromStdString(text));
        QTest::keyClick(Editor(), Qt::Key_Return);
        QApplication::processEvents();
    }

    TempDir library;
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui;
    std::shared_ptr<LumoBusiness63::UiService> previousUi;
    QDialog window;
    LumoBusiness63::FlexGrid* grid = nullptr;
};

}  // namespace LumoTest
