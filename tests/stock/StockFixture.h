#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/stock/StockWindows.h"
#include "LumoBusiness63/stock/frmStock.h"
#include "resultview/TestSets.h"
#include "services/DemoSession.h"
#include "support/TempDir.h"

namespace LumoTest {

//! The demo database as the session's connection, a scripted UI and a workbook viewer that
//! records (ExportSurroundings), a library folder of its own (window places, layout files) and
//! the stock windows registered. An open stock window is closed afterwards.
class StockWindowTest : public DemoSessionTest {
  protected:
    void SetUp() override {
        DemoSessionTest::SetUp();
        setenv("LUMO_LIBRARY_PATH", (library.Path().string() + "/").c_str(), 1);
        LumoBusiness63::RegisterStockWindows();
    }
    void TearDown() override {
        if (LumoBusiness63::frmStock* open = LumoBusiness63::frmStock::OpenInstance())
            open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        unsetenv("LUMO_LIBRARY_PATH");
        DemoSessionTest::TearDown();
    }

    LumoBusiness63::ScriptedUi& Ui() { return around.Ui(); }
    std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const auto& m : Ui().Messages()) texts.push_back(m.text);
        return texts;
    }

    //! The first data row whose cell in the column keyed keyColumn reads value; -1 when none.
    static int RowWhere(LumoBusiness63::FlexGrid& grid, const std::string& keyColumn,
                        const std::string& value, int firstRow = 1) {
        const int col = grid.ColIndex(keyColumn);
        for (int row = firstRow; row < grid.Rows(); ++row)
            if (grid.TextMatrix(row, col) == value) return row;
        return -1;
    }
    static std::string Cell(LumoBusiness63::FlexGrid& grid, int row, const std::string& key) {
        return grid.TextMatrix(row, grid.ColIndex(key));
    }

    TempDir library;
    ExportSurroundings around;
};

}  // namespace LumoTest
