/*
 * Gives the scan-entry panels their common dialog and each call its own scratch table.
 * HostWorkTable creates a table with a fresh short id in the session database when it is built,
 * and drops it when it goes out of scope. ScanEntryPanel builds the form: a bill-type list,
 * customer, warehouse and supplier fields prefilled from the sample data, a refused-goods field
 * and an AllowEdit box. Its button runs OpenWindow, which applies the host session, packs the
 * fields into a ScanEntryCall, hands it to the subclass's Open, and then shows OperatorCancel and
 * the returned listing.
 */
#include "ScanEntryPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DemoDatabase.h"
#include "DemoHost.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoDemo {

using namespace LumoBusiness63;
namespace Sample = DemoData::Sample;

// The prefixed short id gives each instance its own table, so two panels or scenarios never share
// one.
HostWorkTable::HostWorkTable(const std::string& columns) : name_(NewShortId(/*withPrefix=*/true)) {
    Session().Db().Execute("CREATE TABLE " + name_ + " (" + columns + ")");
}

// Errors must not leave a destructor, since that would end the program while the stack unwinds, so
// every exception is swallowed here.
HostWorkTable::~HostWorkTable() {
    try {
        Session().Db().Execute("DROP TABLE " + name_);
    } catch (...) {
        // A temporary table that cannot be dropped goes with the connection.
    }
}

ScanEntryPanel::ScanEntryPanel(DemoHost& host, const QString& title,
                               std::span<const BillTypeChoice> types, const QString& refusedExample,
                               const QString& openCaption)
    : QDialog(&host), host_(host) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    form_ = new QFormLayout;
    billType_ = new QComboBox;
    // The enum goes in as the item's int data, and OpenWindow casts it back, so the caption text
    // never has to be parsed.
    for (const auto& [type, caption] : types) billType_->addItem(caption, static_cast<int>(type));
    form_->addRow("单据类型", billType_);
    customer_ = new QLineEdit(Sample::Customer);
    warehouse_ = new QLineEdit(Sample::Warehouse);
    supplier_ = new QLineEdit(Sample::Supplier);
    refused_ = new QLineEdit;
    refused_->setPlaceholderText("例如 " + refusedExample);
    allowEdit_ = new QCheckBox("允许修改 (AllowEdit)");
    allowEdit_->setChecked(true);
    form_->addRow("客户", customer_);
    form_->addRow("仓库", warehouse_);
    form_->addRow("供应商", supplier_);
    form_->addRow("主机拒收货号", refused_);
    form_->addRow(allowEdit_);
    layout->addLayout(form_);
    auto* open = new QPushButton(openCaption);
    connect(open, &QPushButton::clicked, this, [this] { OpenWindow(); });
    layout->addWidget(open);
    result_ = new QLabel;
    layout->addWidget(result_);
    lines_ = new QPlainTextEdit;
    lines_->setReadOnly(true);
    layout->addWidget(lines_, 1);
    resize(480, 560);
}

void ScanEntryPanel::OpenWindow() {
    // The session is applied before Open, so the work table and the library call both use the
    // host's current connection and settings.
    host_.ApplySession();
    // The initializers follow ScanEntryCall's member order. The refused text is trimmed, so a
    // field holding only spaces counts as empty.
    ScanEntryCall call{static_cast<BillType>(billType_->currentData().toInt()),
                       allowEdit_->isChecked(),
                       customer_->text().toStdString(),
                       warehouse_->text().toStdString(),
                       supplier_->text().toStdString(),
                       refused_->text().trimmed().toStdString()};
    // Only LumoError is caught here; any other exception leaves OpenWindow.
    try {
        const std::string listing = Open(call);
        // OperatorCancel is read after Open returns, so it reflects how the window that just
        // closed was left.
        result_->setText(host_.Library().OperatorCancel() ? "已取消 (OperatorCancel = true)"
                                                          : "已确定 (OperatorCancel = false)");
        lines_->setPlainText(QString::fromStdString(listing.empty() ? "(空)" : listing));
    } catch (const LumoError& e) {
        // The host's own part failed (its work table); the library reports its own errors.
        result_->setText(QString::fromStdString("演示主机出错: " + e.Description()));
        lines_->clear();
    }
}

}  // namespace LumoDemo
