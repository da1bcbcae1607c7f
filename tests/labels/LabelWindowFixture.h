/*
 * Extends the labels fixture with the goods-label window itself, run offscreen. Open builds the
 * window for a bill type over the LabelWork table that the base SetUp creates, then loads and
 * shows it. Scan types into the label box and releases Enter, as an operator would. LabelNumbers
 * reads the sheet's LabelNo lines back, and CollectorFile writes a file for the gather button.
 * Open comes first, since the other helpers work on the form it returns.
 */
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <memory>

#include "LabelsFixture.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/labels/frmGoodsLabel.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/widgets/WhenModal.h"

namespace LumoTest {

//! The goods-label window offscreen over the demo database.
class LabelWindowTest : public LabelsTest {
  protected:
    std::unique_ptr<LumoBusiness63::frmGoodsLabel> Open(
        LumoBusiness63::BillType type = LumoBusiness63::BillType::Order, bool allowEdit = true,
        const std::string& customer = "C001", const std::string& warehouse = "W01",
        const std::string& supplier = "S01") {
        // The request always names LabelWork, so every window opened here reads and writes the
        // table created in SetUp.
        auto form =
            std::make_unique<LumoBusiness63::frmGoodsLabel>(LumoBusiness63::ScanEntryRequest{
                type, "LabelWork", allowEdit, customer, warehouse, supplier});
        // Load runs before show; a Load that fails reports through the scripted UI and still
        // returns the form, which can then be shown.
        form->Load();
        form->show();
        return form;
    }

    //! Types the text into the label box and releases Enter (with Shift when asked).
    static void Scan(LumoBusiness63::frmGoodsLabel& form, const std::string& text,
                     bool shift = false) {
        // Text is set whole rather than typed key by key, so only the Enter release reaches the
        // box's key handler; Shift+Enter removes the label instead of adding it.
        form.TxtGoodsLabelNo().setText(QString::fromStdString(text));
        QTest::keyClick(&form.TxtGoodsLabelNo(), Qt::Key_Return,
                        shift ? Qt::ShiftModifier : Qt::NoModifier);
    }

    static std::string Text(const QLabel& label) { return label.text().toStdString(); }

    static std::vector<std::string> LabelNumbers(LumoBusiness63::frmGoodsLabel& form) {
        // Lines walks a clone of the sheet's table, so reading the numbers leaves the table's
        // current record where it was, and each value comes back trimmed.
        return Lines(form.Sheet().Table(), {"LabelNo"});
    }

    //! Writes a collector file in the code page.
    std::string CollectorFile(const std::string& utf8Text, const std::string& name = "Label.txt") {
        const std::string path = app.File(name);
        // Converted from UTF-8 to the code page and written in binary, so the \r\n line ends the
        // tests put in the text reach the file unchanged.
        std::ofstream(path, std::ios::binary) << LumoBusiness63::ToCodePage(utf8Text);
        return path;
    }
};

}  // namespace LumoTest
