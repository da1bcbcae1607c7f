#include "LumoBusiness63/resultview/frmShowData.h"

#include <QPushButton>
#include <QResizeEvent>

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridFit.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/resultview/clsExcel.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

// The window's design, in twips.
constexpr long WindowWidth = 7905;
constexpr long WindowHeight = 5235;
constexpr long GridHeight = 4725;
constexpr long ButtonWidth = 1050;
constexpr long ButtonHeight = 390;
// Room below the grid, and where the buttons sit measured from the inner right and bottom edges.
constexpr long BelowGrid = 500;
constexpr long ButtonsFromBottom = 400;
constexpr long ExportFromRight = 2300;
constexpr long ExitFromRight = 1100;

}  // namespace

// Enter belongs to the grid; only Esc has a button (the exit button).
frmShowData::frmShowData(QWidget* owner)
    : QDialog(owner),
      grid_(new FlexGrid(this)),
      export_(NewButton(this, "&E.导出")),
      exit_(NewButton(this, "&C.退出")) {
    setObjectName("frmShowData");
    grid_->setObjectName("fgData");
    setWindowTitle(QString::fromUtf8("信息"));
    resize(TwipsToPixels(WindowWidth, this), TwipsToPixels(WindowHeight, this));
    grid_->setGeometry(0, 0, width(), TwipsToPixels(GridHeight, this));
    export_->resize(TwipsToPixels(ButtonWidth, this), TwipsToPixels(ButtonHeight, this));
    exit_->resize(export_->size());
    connect(export_, &QPushButton::clicked, this, &frmShowData::Export);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
    Relayout();
}

frmShowData::~frmShowData() = default;

void frmShowData::Caption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

std::string frmShowData::Caption() const {
    return windowTitle().toStdString();
}

void frmShowData::RecordSet(std::shared_ptr<Recordset> recordset) {
    grid_->SetDataSource(std::move(recordset));
    mdlVsFlexGrid::ApplyGridStyle(*grid_);
    FitResultColumns(*grid_);
}

void frmShowData::ShowModal() {
    exec();
}

void frmShowData::Export() {
    clsExcel excel;
    excel.ExportExcel(grid_->DataSource(), nullptr, Caption(), 0, 3, true, 1);
}

void frmShowData::done(int result) {
    grid_->SetDataSource(nullptr);
    QDialog::done(result);
}

void frmShowData::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Relayout();
}

// The grid fills the width above the buttons; the buttons keep to the lower right corner. A
// window too small for the grid (minimised) leaves the grid's height as it was.
void frmShowData::Relayout() {
    const long innerWidth = PixelsToTwips(width(), this);
    const long innerHeight = PixelsToTwips(height(), this);
    const long gridHeight = innerHeight - BelowGrid;
    grid_->setGeometry(grid_->x(), grid_->y(), width(),
                       gridHeight < 0 ? grid_->height() : TwipsToPixels(gridHeight, this));
    const int buttonTop = TwipsToPixels(innerHeight - ButtonsFromBottom, this);
    export_->move(TwipsToPixels(innerWidth - ExportFromRight, this), buttonTop);
    exit_->move(TwipsToPixels(innerWidth - ExitFromRight, this), buttonTop);
}

}  // namespace LumoBusiness63
