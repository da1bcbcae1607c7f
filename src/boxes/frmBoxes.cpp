#include "LumoBusiness63/boxes/frmBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "BusyGuard.h"
#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/boxes/CollectorWindow.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridLayout.h"
#include "LumoBusiness63/grid/KeyCodes.h"
#include "LumoBusiness63/grid/Twips.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/SessionContext.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Caption = "箱号";
constexpr const char* ModuleId = "frmBoxes";
constexpr const char* LayoutFile = "箱号.DAT";

// The window's design, in twips.
constexpr long InnerWidth = 10500;
constexpr long InnerHeight = 6900;
constexpr long GridLeft = 120;
constexpr long GridTop = 1020;
constexpr long BelowGrid = 550;
constexpr long FixedColumnWidth = 180;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One control of the design: name, Tag word and place in twips.
template <class Control>
Control* Place(Control* control, const char* name, const char* tag, long left, long top,
               long width, long height) {
    control->setObjectName(name);
    if (tag) control->setProperty("Tag", tag);
    control->setGeometry(TwipsToPixels(left, control), TwipsToPixels(top, control),
                         TwipsToPixels(width, control), TwipsToPixels(height, control));
    return control;
}

QLabel* NewLabel(QWidget* parent, const char* text, const char* name, long left, long top,
                 long width) {
    return Place(new QLabel(QString::fromUtf8(text), parent), name, "FIX", left, top, width, 300);
}

QPushButton* NewButton(QWidget* parent, const char* text, const char* name, long left, long width) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    // Enter belongs to the box-number box: no button may take it as the default.
    button->setAutoDefault(false);
    return Place(button, name, "ALL", left, 6420, width, 345);
}

struct ColumnTitle {
    const char* key;
    const char* title;
};
constexpr ColumnTitle ColumnTitles[] = {
    {"BoxNo", "箱号"},       {"Goods_No", "货号"}, {"Goods_Name", "货品名称"},
    {"ColorID", "颜色编号"}, {"Color", "颜色说明"}, {"Long", "内长"},
    {"Quantity", "数量"},
};

bool IsEnterKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

frmBoxes::frmBoxes(BoxWindowArguments arguments, QWidget* parent)
    : QDialog(parent), sheet_(std::move(arguments)) {
    setObjectName(ModuleId);
    setWindowTitle(QString::fromUtf8(Caption));
    resize(TwipsToPixels(InnerWidth, this), TwipsToPixels(InnerHeight, this));
    BuildControls();
    sheet_.Work().refreshSizeTitles = [this] { ApplySizeTitles(); };
}

frmBoxes::~frmBoxes() { Unload(); }

void frmBoxes::BuildControls() {
    fraType_ = Place(new QFrame(this), "fraType(0)", "WIDTH", 120, 60, InnerWidth - 240, 900);
    fraType_->setFrameShape(QFrame::StyledPanel);
    NewLabel(fraType_, "箱  号:", "Label1(0)", 120, 140, 700);
    txtBoxNo_ = Place(new QLineEdit(fraType_), "TxtBoxNo", "FIX", 840, 100, 2400, 330);
    txtBoxNo_->installEventFilter(this);
    NewLabel(fraType_, "总箱数:", "Label1(1)", 3480, 140, 700);
    lblBoxCount_ = NewLabel(fraType_, "0", "lblBoxCount", 4200, 140, 800);
    NewLabel(fraType_, "总件数:", "Label2(3)", 5160, 140, 700);
    lblPieceCount_ = NewLabel(fraType_, "0", "lblPieceCount", 5880, 140, 1000);
    lblDpCaption_ = NewLabel(fraType_, "吊牌额:", "Label2(0)", 120, 520, 700);
    lblDpAmount_ = NewLabel(fraType_, "0.00", "LblDpAmount", 840, 520, 1600);
    lblBalanceCaption_ = NewLabel(fraType_, "结算额:", "Label2(1)", 2640, 520, 700);
    lblBalanceAmount_ = NewLabel(fraType_, "0.00", "LblBalanceAmount", 3360, 520, 1600);
    lblCreditCaption_ = NewLabel(fraType_, "可用余额:", "Label2(2)", 5160, 520, 900);
    lblCreditAmount_ = NewLabel(fraType_, "0.00", "LblCreditAmount", 6060, 520, 1800);
    for (QLabel* hidden : {lblDpCaption_, lblDpAmount_, lblBalanceCaption_, lblBalanceAmount_,
                           lblCreditCaption_, lblCreditAmount_})
        hidden->hide();

    grid_ = Place(new FlexGrid(this), "fg1", "FIX", GridLeft, GridTop, InnerWidth - 2 * GridLeft,
                  InnerHeight - GridTop - BelowGrid);

    cmdGatherData_ = NewButton(this, "数据采集(&G)", "CmdGatherData", 4740, 1500);
    cmdClear_ = NewButton(this, "清除(&C)", "CmdClear", 6360, 940);
    cmdDelete_ = NewButton(this, "删除(&D)", "CmdDelete", 7380, 940);
    cmdOK_ = NewButton(this, "确定(&O)", "CmdOK", 8400, 940);
    cmdCancel_ = NewButton(this, "取消(&X)", "CmdCancel", 9420, 960);
    connect(cmdGatherData_, &QPushButton::clicked, this, &frmBoxes::CmdGatherData_Click);
    connect(cmdClear_, &QPushButton::clicked, this, &frmBoxes::CmdClear_Click);
    connect(cmdDelete_, &QPushButton::clicked, this, &frmBoxes::CmdDelete_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &frmBoxes::CmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmBoxes::CmdCancel_Click);

    pb_ = Place(new QProgressBar(this), "PB", nullptr, 0, InnerHeight - 120, InnerWidth, 120);
    pb_->setTextVisible(false);
    pb_->hide();

    connect(grid_, &FlexGrid::RowColChange, this, &frmBoxes::OnRowColChange);
    connect(grid_, &FlexGrid::AfterRowColChange, this, &frmBoxes::OnAfterRowColChange);
    // The grid edits so that it behaves like the other grids, but every edit is refused.
    connect(grid_, &FlexGrid::BeforeEdit, this, [](int, int, bool& cancel) { cancel = true; });
}

void frmBoxes::Load() {
    try {
        resize_.SetForm(this);
        sheet_.OpenWorkTable();
        ShowTotals();
        lblCreditAmount_->setText(Q(sheet_.CreditCaption()));
        sheet_.ReadSettings();
        SetUpGrid();
        mdlVsFlexGrid::SetGridEditable(*grid_, /*allowEdit=*/true);
        if (!sheet_.Arguments().allowEdit)
            for (QWidget* control : std::initializer_list<QWidget*>{txtBoxNo_, cmdClear_, cmdDelete_, cmdOK_})
                control->setEnabled(false);
        if (sheet_.Arguments().billType == BillType::WareOut)
            for (QLabel* label : {lblDpCaption_, lblDpAmount_, lblBalanceCaption_, lblBalanceAmount_,
                                  lblCreditCaption_, lblCreditAmount_})
                label->show();
        if (const std::shared_ptr<IBox> callback = Session().boxCallback) callback->Load(*this);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "Form_Load");
    }
}

void frmBoxes::SetUpGrid() {
    grid_->SetDataSource(sheet_.TablePtr());
    mdlVsFlexGrid::ApplyGridStyle(*grid_);
    for (int col = 0; col < grid_->Cols(); ++col) grid_->SetColWidth(col, -1);
    grid_->SetColWidth(0, FixedColumnWidth);
    for (const ColumnTitle& c : ColumnTitles)
        if (const int col = grid_->ColIndex(c.key); col >= 0)
            grid_->SetTextMatrix(0, col, c.title);
    LoadGridLayout(*grid_, ModuleId, LayoutFile, /*restoreGridSize=*/true);
}

bool frmBoxes::gInCheck(const std::string& TableName, const std::string& ColumnName,
                        const Value& PreValue, const std::string& ColumnName1,
                        const Value& PreValue1, const std::string* ColumnName2,
                        const Value* PreValue2, const std::string* ColumnName3,
                        const Value* PreValue3) {
    return sheet_.gInCheck(TableName, ColumnName, PreValue, ColumnName1, PreValue1, ColumnName2,
                           PreValue2, ColumnName3, PreValue3);
}

// ---- the box-number box --------------------------------------------------------------------

bool frmBoxes::eventFilter(QObject* watched, QEvent* event) {
    if (watched != txtBoxNo_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!IsEnterKey(key)) return QDialog::eventFilter(watched, event);
    // The box acts when Enter is released; the press must not reach the dialog's buttons.
    if (event->type() == QEvent::KeyRelease && !key.isAutoRepeat()) {
        if (key.modifiers() & Qt::ShiftModifier)
            RemoveBox();
        else
            TakeBox();
    }
    return true;
}

void frmBoxes::TakeBox() {
    try {
        std::string text = txtBoxNo_->text().toStdString();
        TakeBoxOutcome outcome;
        {
            // The grid follows each appended line; the titles are set once the box is in.
            BusyGuard busy(sheet_.Work().busy);
            outcome = sheet_.TakeBox(text);
        }
        txtBoxNo_->setText(Q(text));
        if (outcome == TakeBoxOutcome::Blank) return;
        ShowTotals();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "TxtBoxNo_KeyUp");
    }
    txtBoxNo_->clear();
}

void frmBoxes::RemoveBox() {
    BusyGuard busy(sheet_.Work().busy);
    sheet_.RemoveBox(txtBoxNo_->text().toStdString());
    txtBoxNo_->clear();
}

// ---- totals and titles ---------------------------------------------------------------------

void frmBoxes::ShowTotals() {
    const BoxTotals& totals = sheet_.Totals();
    lblBoxCount_->setText(QString::number(totals.boxCount));
    lblPieceCount_->setText(QString::number(totals.pieceCount));
    lblDpAmount_->setText(Q(totals.dpAmount));
    lblBalanceAmount_->setText(Q(totals.balanceAmount));
}

void frmBoxes::ApplySizeTitles() {
    const LineSizeTitles line = sheet_.CurrentSizeTitles();
    for (int k = 1; k <= line.sizeCount; ++k)
        if (const int col = grid_->ColIndex("S" + std::to_string(k)); col >= 0)
            grid_->SetTextMatrix(0, col, " ");
    // A line without goods number leaves the blank titles; this grid has no colour or length
    // lists to empty, since it edits nothing.
    for (const auto& [field, size] : line.titles)
        if (const int col = grid_->ColIndex(field); col >= 0) grid_->SetTextMatrix(0, col, size);
}

void frmBoxes::OnRowColChange() {
    if (!sheet_.Arguments().allowEdit) return;
    cmdDelete_->setEnabled(grid_->Row() >= grid_->FixedRows());
    cmdClear_->setEnabled(grid_->Rows() > 1);
}

void frmBoxes::OnAfterRowColChange(int oldRow, int, int newRow, int) {
    if (oldRow == newRow || sheet_.Work().busy) return;
    try {
        ApplySizeTitles();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "fg1_AfterRowColChange");
    }
}

// ---- buttons -------------------------------------------------------------------------------

void frmBoxes::CmdDelete_Click() {
    try {
        if (sheet_.DeleteCurrentLine()) ShowTotals();
    } catch (...) {
        ShowErrorBox("删除失败,请重试!", "错误");
    }
}

void frmBoxes::CmdClear_Click() {
    try {
        if (Ui().Message("确认清除当前数据吗?", MessageIcon::Exclamation, MessageButtons::YesNo,
                         DefaultButton::First, "") != MessageResult::Yes)
            return;
        sheet_.ClearLines();
        ShowTotals();
        txtBoxNo_->clear();
        txtBoxNo_->setFocus();
    } catch (...) {
        ShowErrorBox("清除当前数据失败,请重试!", "错误");
    }
}

void frmBoxes::CmdOK_Click() {
    try {
        sheet_.Save();
    } catch (...) {
        ShowErrorBox("确定失败,请重试!", "错误");
        return;
    }
    accept();
}

void frmBoxes::CmdCancel_Click() { reject(); }

void frmBoxes::reject() {
    if (gatherRunning_) return;
    Session().operatorCancel = true;
    QDialog::reject();
}

void frmBoxes::closeEvent(QCloseEvent* event) {
    // A collector run finishes before the window may go.
    if (gatherRunning_) {
        event->ignore();
        return;
    }
    Session().operatorCancel = true;
    QDialog::closeEvent(event);
}

void frmBoxes::done(int result) {
    Unload();
    QDialog::done(result);
}

void frmBoxes::Unload() noexcept {
    if (unloaded_) return;
    unloaded_ = true;
    try {
        grid_->SetDataSource(nullptr);
        sheet_.Table().Close();
    } catch (...) {
    }
    SaveGridLayout(*grid_, ModuleId, LayoutFile);
}

void frmBoxes::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    try {
        resize_.Resize();
        const long innerWidth = PixelsToTwips(width(), this);
        const long innerHeight = PixelsToTwips(height(), this);
        const long left = PixelsToTwips(grid_->x(), this);
        const long top = PixelsToTwips(grid_->y(), this);
        grid_->resize(TwipsToPixels(innerWidth - 2 * left, this),
                      std::max(0, TwipsToPixels(innerHeight - top - BelowGrid, this)));
    } catch (...) {
    }
}

// ---- collector run -------------------------------------------------------------------------

void frmBoxes::CmdGatherData_Click() {
    RunCollector(*this, *pb_, sheet_.Work().gathering, gatherRunning_,
                 {[this](const std::string& path) { return sheet_.OpenGatherFile(path); },
                  [this] { sheet_.CloneGatherData(); },
                  [this](GatherProgress& progress) { sheet_.GatherLines(progress); },
                  [this] { return sheet_.ErrorLines(); }});
}

// ---- registration --------------------------------------------------------------------------

namespace {

// The entry frame sets the properties, then shows the window; the window is made at showing so
// that its loading sees them.
class BoxesEntry : public EntryWindow {
public:
    void SetProperty(const std::string& name, const Value& value) override {
        if (name == "CurrentBillType") arguments_.billType = static_cast<BillType>(value.Whole());
        else if (name == "DataTable") arguments_.dataTable = value.Text();
        else if (name == "AllowEdit") arguments_.allowEdit = value.ToBoolean();
        else if (name == "CustomerID") arguments_.customerID = value.Text();
        else if (name == "WarehouseID") arguments_.warehouseID = value.Text();
        else if (name == "SupplyNo") arguments_.supplyNo = value.Text();
        else throw LumoError(ErrorNumber::ItemNotFound, "frmBoxes has no property " + name);
    }
    void ShowModal() override {
        frmBoxes form(arguments_, QApplication::activeWindow());
        form.Load();
        form.exec();
    }

private:
    BoxWindowArguments arguments_;
};

}  // namespace

void RegisterBoxWindows() {
    EntryWindows::Register("frmBoxes", [] { return std::make_shared<BoxesEntry>(); });
}

}  // namespace LumoBusiness63
