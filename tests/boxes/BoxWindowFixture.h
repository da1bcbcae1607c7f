#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <memory>

#include "BoxesFixture.h"
#include "LumoBusiness63/boxes/frmBoxes.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/widgets/WhenModal.h"

namespace LumoTest {

//! The box entry window offscreen over the demo database.
class BoxWindowTest : public BoxesTest {
  protected:
    void SetUp() override {
        BoxesTest::SetUp();
        LumoBusiness63::RegisterBoxWindows();
        LumoBusiness63::Session().serverDate = LumoBusiness63::DateTime::Now().DatePart();
    }

    std::unique_ptr<LumoBusiness63::frmBoxes> Open(
        LumoBusiness63::BillType type = LumoBusiness63::BillType::Order, bool allowEdit = true,
        const std::string& customer = "C001", const std::string& warehouse = "W01",
        const std::string& supplier = "S01") {
        auto form = std::make_unique<LumoBusiness63::frmBoxes>(LumoBusiness63::ScanEntryRequest{
            type, "BoxWork", allowEdit, customer, warehouse, supplier});
        form->Load();
        form->show();
        return form;
    }

    //! Types the text into the box-number box and presses Enter (with Shift when asked).
    static void Scan(LumoBusiness63::frmBoxes& form, const std::string& text, bool shift = false) {
        form.TxtBoxNo().setText(QString::fromStdString(text));
        QTest::keyClick(&form.TxtBoxNo(), Qt::Key_Return,
                        shift ? Qt::ShiftModifier : Qt::NoModifier);
    }

    static std::string Text(const QLabel& label) { return label.text().toStdString(); }

    //! Writes a collector file in the code page and scripts the file dialog to choose it.
    std::string CollectorFile(const std::string& utf8Text, const std::string& name = "Box.txt") {
        const std::string path = app.File(name);
        std::ofstream(path, std::ios::binary) << LumoBusiness63::ToCodePage(utf8Text);
        return path;
    }
};

}  // namespace LumoTest
