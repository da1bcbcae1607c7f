/*
 * Shows a modal dialog for counteracting a bill: a goods control fills the upper part of the
 * window, and two buttons sit at its lower right. CounteractEntry is the window registered with
 * EntryWindows. It keeps the request given by Take, and each ShowModal builds a new frmCounteract
 * from it and copies back the new bill ID once the dialog closes. The dialog builds the goods
 * control in Load, which ShowModal runs once before exec; a failure at any numbered step shows an
 * error box instead of throwing. counteract_ holds the tables and the result: Confirm has the
 * goods control save its selection, and reject clears the new bill ID.
 */
#include "LumoBusiness63/counteract/frmCounteract.h"

#include <QApplication>
#include <QPushButton>
#include <QResizeEvent>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/counteract/ctlGoods.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

// The window's design, in twips.
constexpr long WindowWidth = 9600;
constexpr long WindowHeight = 7200;
// Margin and ButtonGap are the spacing at the window's edges and between the two buttons. Every
// position below is worked out in twips and converted with the dialog's own metrics.
constexpr long Margin = 120;
constexpr long ButtonWidth = 1200;
constexpr long ButtonHeight = 420;
constexpr long ButtonGap = 120;

// The window as Business::CounteractBill drives it: the request first, then ShowModal.
class CounteractEntry : public CounteractWindow {
  public:
    // Keeps the request as the tables that the next ShowModal hands to a new dialog.
    void Take(const CounteractRequest& request) override { tables_ = request; }

    std::string NewBillID() const override { return newBillID_; }

    void ShowModal() override {
        // Clearing first means a dialog whose construction throws leaves no ID from an earlier
        // showing.
        newBillID_.clear();
        // The dialog is a local with the active window as its parent, so it lives only for this
        // call.
        frmCounteract form(tables_, QApplication::activeWindow());
        form.ShowModal();
        newBillID_ = form.NewBillID();
    }

  private:
    CounteractTables tables_;
    std::string newBillID_;
};

}  // namespace

// The buttons are placed from the design constants. The button row's top is 7200 - 120 - 420 =
// 6660 twips. Cancel starts at 9600 - 120 - 1200 = 8280, and Counteract at 9600 - 120 - 2400 - 120
// = 6960, which leaves a 120-twip gap between them.
frmCounteract::frmCounteract(CounteractTables tables, QWidget* owner)
    : QDialog(owner),
      counteract_(std::move(tables)),
      cmdCounteract_(NewButton(this, "&D.冲减")),
      cmdCancel_(NewButton(this, "&C.取消")) {
    cmdCounteract_->setObjectName("cmdCounteract");
    cmdCancel_->setObjectName("cmdCancel");
    // The buttons follow the window's lower right corner.
    cmdCounteract_->setProperty("Tag", "ALL");
    cmdCancel_->setProperty("Tag", "ALL");
    setObjectName("frmCounteract");
    setWindowTitle(QString::fromUtf8("冲减单据"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(TwipsToPixels(WindowWidth, this), TwipsToPixels(WindowHeight, this));
    const int buttonTop = TwipsToPixels(WindowHeight - Margin - ButtonHeight, this);
    const QSize buttonSize(TwipsToPixels(ButtonWidth, this), TwipsToPixels(ButtonHeight, this));
    cmdCancel_->setGeometry(QRect(
        QPoint(TwipsToPixels(WindowWidth - Margin - ButtonWidth, this), buttonTop), buttonSize));
    cmdCounteract_->setGeometry(QRect(
        QPoint(TwipsToPixels(WindowWidth - Margin - 2 * ButtonWidth - ButtonGap, this), buttonTop),
        buttonSize));
    // Enter counteracts.
    cmdCounteract_->setAutoDefault(true);
    cmdCounteract_->setDefault(true);
    connect(cmdCounteract_, &QPushButton::clicked, this, &frmCounteract::OnCounteract);
    // Cancel goes through the overridden reject, so it also clears the new bill ID.
    connect(cmdCancel_, &QPushButton::clicked, this, &frmCounteract::reject);
}

frmCounteract::~frmCounteract() {
    // The control belongs to its shared pointer, not to the window.
    if (goods_ && goods_->Widget()) goods_->Widget()->setParent(nullptr);
    goods_.reset();
}

// loaded_ is set before anything else, so a load that fails is not tried again by a later
// ShowModal.
void frmCounteract::Load() {
    loaded_ = true;
    // at records the last step reached and is passed to the error box.
    Steps at;
    try {
        at(1);
        resize_ = std::make_unique<clsResize>();
        resize_->SetForm(this);
        at(2);
        const std::string filter = counteract_.GoodsFilter();
        at(3);
        goods_ = Components::CreateAs<IGoodsControl>(GoodsControlProgId);
        QWidget* control = goods_->Widget();
        control->setParent(this);
        // The control fills the window inside the margins and stops one margin above the button
        // row: its height is 7200 - 3*120 - 420 = 6420 twips.
        control->setGeometry(TwipsToPixels(Margin, this), TwipsToPixels(Margin, this),
                             TwipsToPixels(WindowWidth - 2 * Margin, this),
                             TwipsToPixels(WindowHeight - 3 * Margin - ButtonHeight, this));
        control->show();
        setTabOrder(control, cmdCounteract_);
        setTabOrder(cmdCounteract_, cmdCancel_);
        at(4);
        // Connection, filter, operator and bill quantities are all given to the control before
        // Fill is called.
        goods_->ActiveConnection(Session().connection);
        goods_->Filter(filter);
        goods_->Operator(Session().operatorNo);
        const CounteractTables& bill = counteract_.Tables();
        goods_->BillQuantities(bill.GoodsTable, bill.MainIDName, bill.BillID);
        at(5);
        goods_->Fill();
        control->setFocus();
    } catch (...) {
        ShowErrorBox(CounteractText::LoadFailed, CounteractText::ErrorTitle, at);
    }
}

void frmCounteract::ShowModal() {
    // Load runs only on the first showing; exec then blocks until the dialog is accepted, rejected
    // or done.
    if (!loaded_) Load();
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

// Comes from counteract_, which reject clears.
std::string frmCounteract::NewBillID() const {
    return counteract_.NewBillID();
}

void frmCounteract::OnCounteract() {
    // Confirm calls the lambda with a table name into which the goods control saves its selected
    // rows. The lambda throws if no control exists, as after a Load whose creation step failed.
    // The dialog closes only when Confirm returns true.
    const bool close = counteract_.Confirm([this](std::string& tableName) {
        if (!goods_)
            throw LumoError(CannotCreateComponent,
                            std::string("The goods control ") + GoodsControlProgId + " is missing");
        goods_->SaveSelected(tableName);
    });
    if (close) QDialog::accept();
}

void frmCounteract::reject() {
    counteract_.ClearNewBillID();
    QDialog::reject();
}

void frmCounteract::done(int result) {
    // The resize helper is dropped only after QDialog::done has finished the dialog.
    QDialog::done(result);
    resize_.reset();
}

void frmCounteract::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The helper repositions the controls only while it exists, that is between Load and done.
    if (resize_) resize_->Resize();
}

void RegisterCounteract() {
    // Registers a factory that makes a new CounteractEntry for each request, together with the
    // goods control that Load creates by its id.
    EntryWindows::Register(Windows::Counteract, [] { return std::make_shared<CounteractEntry>(); });
    RegisterGoodsControl();
}

}  // namespace LumoBusiness63
