#include "LumoBusiness63/labels/frmGoodsLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/boxes/CollectorWindow.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridLayout.h"
#include "LumoBusiness63/grid/Twips.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/SessionContext.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Caption = "货品标签";
constexpr const char* ModuleId = "frmGoodsLabel";
constexpr const char* LayoutFile = "货品标签.DAT";

// The window's design, in twips.
constexpr long InnerWidth = 10500;
constexpr long InnerHeight = 6900;
constexpr long GridLeft = 120;
constexpr long GridTop = 720;
constexpr long BelowGrid = 550;
constexpr long FixedColumnWidth = 180;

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

QLabel* NewLabel(QWidget* parent, const char* text, const char* name, long left, long width) {
    return Place(new QLabel(QString::fromUtf8(text), parent), name, "FIX", left, 140, width, 300);
}

QPushButton* NewButton(QWidget* parent, const char* text, const char* name, long left, long width) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    // Enter belongs to the label box: no button may take it as the default.
    button->setAutoDefault(false);
    return Place(button, name, "ALL", left, 6420, width, 345);
}

struct ColumnTitle {
    const char* key;
    const char* title;
};
constexpr ColumnTitle ColumnTitles[] = {
    {"CartonMark", "箱号"}, {"LabelNo", "货品标签"}, {"Goods_No", "货号"},
    {"Goods_Name", "货品名称"}, {"ColorID", "颜色编号"}, {"Color", "颜色说明"},
    {"Long", "内长"},       {"Size", "尺码"},         {"Quantity", "数量"},
};

bool IsEnterKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// "#,###,##0": whole numbers with thousands separators.
QString CountCaption(long count) {
    QString digits = QString::number(count);
    for (auto at = digits.size() - 3; at > (count < 0 ? 1 : 0); at -= 3) digits.insert(at, u',');
    return digits;
}

}  // namespace

frmGoodsLabel::frmGoodsLabel(LabelWindowArguments arguments, QWidget* parent)
    : QDialog(parent), sheet_(std::move(arguments)) {
    setObjectName(ModuleId);
    setWindowTitle(QString::fromUtf8(Caption));
    resize(TwipsToPixels(InnerWidth, this), TwipsToPixels(InnerHeight, this));
    BuildControls();
}

frmGoodsLabel::~frmGoodsLabel() { Unload(); }

void frmGoodsLabel::BuildControls() {
    fraType_ = Place(new QFrame(this), "fraType(0)", "WIDTH", 120, 60, InnerWidth - 240, 560);
    fraType_->setFrameShape(QFrame::StyledPanel);
    NewLabel(fraType_, "货品标签:", "Label1(0)", 120, 900);
    txtGoodsLabelNo_ = Place(new QLineEdit(fraType_), "TxtGoodsLabelNo", "FIX", 1020, 100, 2400, 330);
    txtGoodsLabelNo_->installEventFilter(this);
    lblCarton_ = NewLabel(fraType_, "箱号:", "Label1(1)", 3600, 600);
    txtCartonMark_ = Place(new QLineEdit(fraType_), "TxtCartonMark", "FIX", 4200, 100, 2000, 330);
    txtCartonMark_->installEventFilter(this);
    NewLabel(fraType_, "总件数:", "Label2(3)", 6480, 700);
    lblPieceCount_ = NewLabel(fraType_, "0", "lblPieceCount", 7200, 1200);

    // No Tag: the grid stretches with the window.
    grid_ = Place(new FlexGrid(this), "fg1", nullptr, GridLeft, GridTop, InnerWidth - 2 * GridLeft,
                  InnerHeight - GridTop - BelowGrid);

    cmdGatherData_ = NewButton(this, "数据采集(&G)", "CmdGatherData", 4740, 1500);
    cmdClear_ = NewButton(this, "清除(&C)", "CmdClear", 6360, 940);
    cmdDelete_ = NewButton(this, "删除(&D)", "CmdDelete", 7380, 940);
    cmdOK_ = NewButton(this, "确定(&O)", "CmdOK", 8400, 940);
    cmdCancel_ = NewButton(this, "取消(&X)", "cmdCancel", 9420, 960);
    connect(cmdGatherData_, &QPushButton::clicked, this, &frmGoodsLabel::CmdGatherData_Click);
    connect(cmdClear_, &QPushButton::clicked, this, &frmGoodsLabel::CmdClear_Click);
    connect(cmdDelete_, &QPushButton::clicked, this, &frmGoodsLabel::CmdDelete_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &frmGoodsLabel::CmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmGoodsLabel::cmdCancel_Click);

    pb_ = Place(new QProgressBar(this), "PB", nullptr, 0, InnerHeight - 120, InnerWidth, 120);
    pb_->setTextVisible(false);
    pb_->hide();

    connect(grid_, &FlexGrid::RowColChange, this, &frmGoodsLabel::OnRowColChange);
    // The operator may correct the carton of a line in the grid, and nothing else.
    connect(grid_, &FlexGrid::BeforeEdit, this, [this](int, int col, bool& cancel) {
        if (ToLowerAscii(grid_->ColKey(col)) != "cartonmark") cancel = true;
    });
}

void frmGoodsLabel::Load() {
    try {
        resize_.SetForm(this);
        sheet_.OpenWorkTable();
        ShowLineCount();
        sheet_.ReadSettings();
        SetUpGrid();
        mdlVsFlexGrid::SetGridEditable(*grid_, /*allowEdit=*/true);
        if (!sheet_.Arguments().allowEdit)
            for (QWidget* control : std::initializer_list<QWidget*>{
                     txtGoodsLabelNo_, cmdClear_, cmdDelete_, cmdOK_, cmdGatherData_})
                control->setEnabled(false);
        if (!(sheet_.IsCartonBill() && sheet_.HasCartonColumn())) {
            txtCartonMark_->hide();
            lblCarton_->hide();
            txtGoodsLabelNo_->resize(txtCartonMark_->x(), txtGoodsLabelNo_->height());
        }
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "Form_Load");
    }
}

void frmGoodsLabel::SetUpGrid() {
    grid_->SetDataSource(sheet_.TablePtr());
    mdlVsFlexGrid::ApplyGridStyle(*grid_);
    for (int col = 0; col < grid_->Cols(); ++col) grid_->SetColWidth(col, -1);
    grid_->SetColWidth(0, FixedColumnWidth);
    for (const ColumnTitle& c : ColumnTitles)
        if (const int col = grid_->ColIndex(c.key); col >= 0)
            grid_->SetTextMatrix(0, col, c.title);
    if (const int carton = grid_->ColIndex("CartonMark"); carton >= 0)
        grid_->SetColHidden(carton, !sheet_.IsCartonBill());
    LoadGridLayout(*grid_, ModuleId, LayoutFile, /*restoreGridSize=*/true);
}

// ---- the label and carton boxes ------------------------------------------------------------

bool frmGoodsLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtCartonMark_ && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed its cursor.
        QTimer::singleShot(0, txtCartonMark_, [box = txtCartonMark_] { box->selectAll(); });
        return QDialog::eventFilter(watched, event);
    }
    if (watched != txtGoodsLabelNo_ ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!IsEnterKey(key)) return QDialog::eventFilter(watched, event);
    // The label box acts when Enter is released; the press must not reach the dialog's buttons.
    if (event->type() == QEvent::KeyRelease && !key.isAutoRepeat()) {
        if (key.modifiers() & Qt::ShiftModifier)
            RemoveLabel();
        else
            TakeLabel();
    }
    return true;
}

void frmGoodsLabel::TakeLabel() {
    try {
        std::string text = txtGoodsLabelNo_->text().toStdString();
        const TakeLabelOutcome outcome =
            sheet_.TakeLabel(text, txtCartonMark_->text().toStdString());
        txtGoodsLabelNo_->setText(QString::fromStdString(text));
        if (outcome == TakeLabelOutcome::Blank) return;
        if (outcome == TakeLabelOutcome::Taken) ShowLineCount();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "TxtGoodsLabelNo_KeyUp");
    }
    txtGoodsLabelNo_->clear();
}

void frmGoodsLabel::RemoveLabel() {
    sheet_.RemoveLabel(txtGoodsLabelNo_->text().toStdString());
    txtGoodsLabelNo_->clear();
}

void frmGoodsLabel::ShowLineCount() { lblPieceCount_->setText(CountCaption(sheet_.LineCount())); }

void frmGoodsLabel::OnRowColChange() {
    if (!sheet_.Arguments().allowEdit) return;
    cmdDelete_->setEnabled(grid_->Row() >= grid_->FixedRows());
    cmdClear_->setEnabled(grid_->Rows() > 1);
}

// ---- buttons -------------------------------------------------------------------------------

void frmGoodsLabel::CmdDelete_Click() {
    try {
        if (sheet_.DeleteCurrentLine()) ShowLineCount();
    } catch (...) {
        ShowErrorBox("删除失败,请重试!", "错误");
    }
}

void frmGoodsLabel::CmdClear_Click() {
    try {
        if (Ui().Message("确认清除当前数据吗?", MessageIcon::Exclamation, MessageButtons::YesNo,
                         DefaultButton::First, "") != MessageResult::Yes)
            return;
        sheet_.ClearLines();
        ShowLineCount();
        txtGoodsLabelNo_->clear();
        txtGoodsLabelNo_->setFocus();
    } catch (...) {
        ShowErrorBox("清除当前数据失败,请重试!", "错误");
    }
}

void frmGoodsLabel::CmdOK_Click() {
    try {
        sheet_.Save();
    } catch (...) {
        ShowErrorBox("确定失败,请重试!", "错误");
        return;
    }
    accept();
}

void frmGoodsLabel::cmdCancel_Click() { reject(); }

void frmGoodsLabel::reject() {
    if (gatherRunning_) return;
    Session().operatorCancel = true;
    QDialog::reject();
}

void frmGoodsLabel::closeEvent(QCloseEvent* event) {
    // A collector run finishes before the window may go.
    if (gatherRunning_) {
        event->ignore();
        return;
    }
    Session().operatorCancel = true;
    QDialog::closeEvent(event);
}

void frmGoodsLabel::done(int result) {
    Unload();
    QDialog::done(result);
}

void frmGoodsLabel::Unload() noexcept {
    if (unloaded_) return;
    unloaded_ = true;
    try {
        grid_->SetDataSource(nullptr);
        if (sheet_.TablePtr()) sheet_.Table().Close();
    } catch (...) {
    }
    SaveGridLayout(*grid_, ModuleId, LayoutFile);
}

void frmGoodsLabel::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    resize_.Resize();
}

// ---- collector run -------------------------------------------------------------------------

void frmGoodsLabel::CmdGatherData_Click() {
    RunCollector(*this, *pb_, sheet_.Gathering(), gatherRunning_,
                 {[this](const std::string& path) { return sheet_.OpenGatherFile(path); },
                  [this] { sheet_.CloneGatherData(); },
                  [this](GatherProgress& progress) { sheet_.GatherLines(progress); },
                  [this] { return sheet_.ErrorLines(); }});
}

// ---- registration --------------------------------------------------------------------------

namespace {

// The entry frame sets the properties, then shows the window; the window is made at showing so
// that its loading sees them.
class GoodsLabelEntry : public EntryWindow {
public:
    void SetProperty(const std::string& name, const Value& value) override {
        if (name == "CurrentBillType") arguments_.billType = static_cast<BillType>(value.Whole());
        else if (name == "DataTable") arguments_.dataTable = value.Text();
        else if (name == "AllowEdit") arguments_.allowEdit = value.ToBoolean();
        else if (name == "CustomerID") arguments_.customerID = value.Text();
        else if (name == "WarehouseID") arguments_.warehouseID = value.Text();
        else if (name == "SupplyNo") arguments_.supplyNo = value.Text();
        else throw LumoError(ErrorNumber::ItemNotFound, "frmGoodsLabel has no property " + name);
    }
    void ShowModal() override {
        frmGoodsLabel form(arguments_, QApplication::activeWindow());
        form.Load();
        form.exec();
    }

private:
    LabelWindowArguments arguments_;
};

}  // namespace

void RegisterGoodsLabelWindow() {
    EntryWindows::Register("frmGoodsLabel", [] { return std::make_shared<GoodsLabelEntry>(); });
}

}  // namespace LumoBusiness63
