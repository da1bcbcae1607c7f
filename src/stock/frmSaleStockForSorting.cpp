/*
 * Builds a modal dialog with a caption bar for a shop and a goods item, a FlexGrid, and export and
 * exit buttons, and fills it from data_. Layout is designed in twips and turned into pixels for
 * the dialog's screen. Load runs the set-up steps in a fixed order and ends with GetData, which
 * binds data_'s result once data_ calls ShowResult back. SetGridTitle then writes data_'s title
 * records into the grid's fixed rows. The export and the close both work on data_, and done
 * releases it.
 */
#include "LumoBusiness63/stock/frmSaleStockForSorting.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridFit.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/resultview/clsExcel.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Caption = "货品销售库存对比";

// The window's design, in twips.
constexpr long InnerWidth = 10800;
constexpr long InnerHeight = 5700;
constexpr long BarHeight = 420;
constexpr long LabelTop = 90;
constexpr long LabelHeight = 270;
constexpr long GridBottomRoom = 600;
constexpr long ButtonWidth = 1050;
constexpr long ButtonHeight = 375;
// The buttons start 480 twips above the bottom: 5700 - 480 = 5220, and they end at 5595. The grid
// ends at 5700 - 600 = 5100, so 120 twips separate the grid from the buttons.
constexpr long ButtonTop = InnerHeight - 480;
// Room between the goods caption and its label.
constexpr long GoodsLabelGap = 20;

// A caption label as wide as its text.
QLabel* CaptionLabel(QWidget* parent, const char* text, const char* name, long left) {
    // The 600-twip width is only where the label starts; adjustSize then sizes it to its text, so
    // an empty label shrinks until ShowCaptions fills it.
    auto* label = NewLabel(parent, text, name, "FIX", {left, LabelTop, 600, LabelHeight});
    label->adjustSize();
    return label;
}

// The key is lower-cased first, so a size column of either the "a" or the "b" group matches in any
// letter case.
bool IsSoldOrStockSize(const std::string& key) {
    const std::string name = ToLowerAscii(key);
    return IsSizeField(name, "a") || IsSizeField(name, "b");
}

}  // namespace

frmSaleStockForSorting::frmSaleStockForSorting(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSaleStockForSorting");
    setWindowTitle(QString::fromUtf8(Caption));
    resize(TwipsToPixels(InnerWidth, this), TwipsToPixels(InnerHeight, this));

    picture1_ = PlaceInTwips(new QWidget(this), "Picture1", "FIX", 0, 0, InnerWidth, BarHeight);
    label1_[0] = CaptionLabel(picture1_, "店铺:", "Label1_0", 120);
    // The shop label starts where the caption before it ends. A 40-pixel caption at 96 dpi is 600
    // twips, so the label's left edge is 720 twips.
    lblCustomer_ = CaptionLabel(picture1_, "", "LblCustomer_ID",
                                120 + PixelsToTwips(label1_[0]->width(), this));
    label1_[1] = CaptionLabel(picture1_, "货品:", "Label1_1", 3000);
    lblGoods_ = CaptionLabel(picture1_, "", "LblGoods_No", 3600);

    // The grid fills the space between the bar and the button room: 5700 - 420 - 600 = 4680 twips
    // high.
    grid_ = PlaceInTwips(new FlexGrid(this), "fg1", nullptr, 0, BarHeight, InnerWidth,
                         InnerHeight - BarHeight - GridBottomRoom);
    // Each button is 1050 twips wide, and the pair sits at 8400 and 9600 twips. That leaves 150
    // twips between the two buttons and 150 twips after the exit button.
    cmdExcel_ = NewButton(this, "&E.导出", "CmdExcel", "ALL",
                          {InnerWidth - 2400, ButtonTop, ButtonWidth, ButtonHeight});
    cmdExit_ = NewButton(this, "&C.退出", "CmdExit", "ALL",
                         {InnerWidth - 1200, ButtonTop, ButtonWidth, ButtonHeight});
    connect(cmdExcel_, &QPushButton::clicked, this, &frmSaleStockForSorting::CmdExcel_Click);
    connect(cmdExit_, &QPushButton::clicked, this, &frmSaleStockForSorting::CmdExit_Click);
}

frmSaleStockForSorting::~frmSaleStockForSorting() = default;

// Each step is numbered so the error box can name the stage that threw. Any exception skips the
// rest of the steps, and the dialog is still shown. ShowCaptions reads the shop and goods numbers
// from data_, so those numbers must be set before Load.
void frmSaleStockForSorting::Load() {
    Steps at;
    try {
        at(1);
        // After this call, every resizeEvent lets resize_ rearrange the controls.
        resize_.SetForm(this);
        at(2);
        data_.Prepare();
        at(3);
        ShowCaptions();
        at(4);
        mdlVsFlexGrid::ApplyGridStyle(*grid_);
        at(5);
        // The temp table is made before GetData, which fills and reads it.
        data_.CreateTempTable();
        at(6);
        GetData();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "错误", at);
    }
}

// "[C001 店名]  货品:[G001 货品名称]": the goods caption follows the shop's, however long.
void frmSaleStockForSorting::ShowCaptions() {
    lblCustomer_->setText(Q("[" + TrimBlanks(data_.Customer_ID()) + " " +
                            GetCustomerInfo(data_.Customer_ID(), "Abbrev") + "]  "));
    lblCustomer_->adjustSize();
    // The goods caption's designed left of 3000 twips is overridden, so it follows the shop label
    // whatever that label's width.
    label1_[1]->move(lblCustomer_->x() + lblCustomer_->width(), label1_[1]->y());
    lblGoods_->move(label1_[1]->x() + label1_[1]->width() + TwipsToPixels(GoodsLabelGap, this),
                    lblGoods_->y());
    lblGoods_->setText(Q("[" + TrimBlanks(data_.Goods_no()) + " " +
                         GetGoodsInfo(data_.Goods_no(), "Goods_Name") + "]"));
    lblGoods_->adjustSize();
}

void frmSaleStockForSorting::GetData() {
    // The grid is only filled when data_ calls ShowResult, so no rows appear if GetData never
    // calls back.
    data_.GetData([this] { ShowResult(); });
}

// The result under as many fixed rows as the heading has.
void frmSaleStockForSorting::ShowResult() {
    // The number of title records sets the heading height. With 2 title records, rows 0 and 1 are
    // fixed and the result's data starts at row 2.
    const int titleRows = static_cast<int>(data_.Title()->RecordCount());
    // The grid is unbound while its row counts change, then bound to the result so the data comes
    // under the new fixed rows.
    grid_->SetDataSource(nullptr);
    grid_->SetRows(titleRows);
    grid_->SetFixedRows(titleRows);
    grid_->SetDataSource(data_.Result());
    SetGridTitle();
}

void frmSaleStockForSorting::SetGridTitle() {
    WithTrail("SetGridTitle", [&](Steps& at) {
        at(1);
        // "销售", "库存" and the titles over both rows show once.
        grid_->SetMergeFixedCells(true);
        // Each column's width is fitted to the texts its key has in the title records, as
        // TitleTexts returns them.
        FitColumnWidths(*grid_, [this](const std::string& key) { return TitleTexts(key); });
        // Only columns past the fixed ones are checked. The size columns of both groups are
        // right-aligned.
        for (int col = grid_->FixedCols(); col < grid_->Cols(); ++col)
            if (IsSoldOrStockSize(grid_->ColKey(col)))
                grid_->SetColAlignment(col, FlexAlignment::RightCenter);
        at(2);
        Recordset& title = *data_.Title();
        title.MoveFirst();
        // Title record n goes into grid row n. Each field lands in the column whose key is the
        // field's name, and the record count equals the fixed rows set in ShowResult.
        for (int row = 0; !title.Eof(); ++row, title.MoveNext())
            for (int f = 0; f < title.FieldCount(); ++f)
                grid_->SetTextMatrix(row, grid_->ColIndex(title.FieldDefinition(f).name),
                                     title.GetValue(f).Text());
        // The title cursor is left at the first record for later readers.
        title.MoveFirst();
        at(3);
        // Zeros are blanked only in the size columns, for each group in turn.
        mdlVsFlexGrid::VFG_ZeroToNull(*grid_, /*sizeColumnsOnly=*/true, "a");
        mdlVsFlexGrid::VFG_ZeroToNull(*grid_, /*sizeColumnsOnly=*/true, "b");
    });
}

// Returns the field's text in every title row, in order, and returns an empty list when the title
// has no field named key. It reads by index, so the title cursor stays where it is.
std::vector<std::string> frmSaleStockForSorting::TitleTexts(const std::string& key) const {
    std::vector<std::string> texts;
    Recordset& title = *data_.Title();
    const int field = title.Fields().Find(key);
    if (field < 0) return texts;
    for (long row = 0; row < title.ViewCount(); ++row)
        texts.push_back(title.ValueAt(row, field).Text());
    return texts;
}

void frmSaleStockForSorting::CmdExcel_Click() {
    Steps at;
    try {
        at(1);
        clsExcel excel;
        at(2);
        // The title recordset goes with the result, so the export carries the same heading rows,
        // and the window title names it.
        excel.ExportExcel(data_.Result(), data_.Title(), windowTitle().toStdString(), 0, 3,
                          /*ShowTitle=*/true, 1);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "导出失败,请重试!", at);
    }
}

void frmSaleStockForSorting::CmdExit_Click() {
    reject();
}

// Every way of closing passes through done, including the exit button's reject. The grid is
// unbound before data_ releases the result it shows.
void frmSaleStockForSorting::done(int result) {
    grid_->SetDataSource(nullptr);
    data_.Release();
    QDialog::done(result);
}

void frmSaleStockForSorting::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The base handler runs first, so resize_ works from the new size.
    resize_.Resize();
}

}  // namespace LumoBusiness63
