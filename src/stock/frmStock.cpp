#include "LumoBusiness63/stock/frmStock.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridFit.h"
#include "LumoBusiness63/grid/GridLayout.h"
#include "LumoBusiness63/grid/SizeTitles.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Utilities.h"
#include "LumoBusiness63/stock/StockSql.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Caption = "仓库库存分布";
constexpr const char* ModuleId = "frmStock";
constexpr const char* PositionFile = "QormRules.INI";

// The window's design, in twips.
constexpr long DesignWidth = 9600;
constexpr long DesignHeight = 4800;

struct ColumnTitle {
    const char* key;
    const char* title;
    bool hidden;
};
// Every line belongs to the same goods item: its number and name are not shown.
constexpr ColumnTitle ColumnTitles[] = {
    {"Warehouse_No", "仓库编号", false},
    {"Warehouse_Na", "仓库名称", false},
    {"Goods_No", "货号", true},
    {"Goods_Name", "货品名称", true},
    {"ColorID", "颜色编号", false},
    {"Color", "颜色说明", false},
    {"Long", "内长", false},
};
constexpr const char* WarehouseColumns[] = {"Warehouse_No", "Warehouse_Na"};

}  // namespace

QPointer<frmStock> frmStock::instance_;

frmStock* frmStock::Instance() {
    if (instance_) return instance_;
    auto* form = new frmStock;
    form->setAttribute(Qt::WA_DeleteOnClose);
    instance_ = form;
    form->Load();
    return form;
}

frmStock* frmStock::OpenInstance() {
    return instance_;
}

frmStock::frmStock(QWidget* parent)
    : QWidget(parent, Qt::Window), grid_(new FlexGrid(this)), placement_(this) {
    setObjectName(ModuleId);
    setWindowTitle(QString::fromUtf8(Caption));
    // A companion of the host's windows: it does not keep the application running by itself.
    setAttribute(Qt::WA_QuitOnClose, false);
    grid_->setObjectName("fg1");
    resize(TwipsToPixels(DesignWidth, this), TwipsToPixels(DesignHeight, this));
    grid_->setGeometry(rect());
}

frmStock::~frmStock() = default;

void frmStock::Load() {
    Steps at;
    try {
        at(1);
        winPos_.SetAppPath(GetLibraryPath());
        winPos_.SetFileName(PositionFile);
        winPos_.SetForm(&placement_);
        winPos_.Load();
        at(2);
        mdlVsFlexGrid::ApplyGridStyle(*grid_);
        // A line is a warehouse's colour and length: the cursor takes whole lines.
        grid_->SetSelectionMode(FlexSelectionMode::ByRow);
        at(3);
        SetTopMost(this);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "Form_Load", at);
    }
}

void frmStock::Goods_no(const std::string& goodsNo) {
    WithTrail("Let Goods_No", [&](Steps& at) {
        at(1);
        goodsNo_ = goodsNo;
        at(2);
        GetStockData();
    });
}

void frmStock::GetStockData() {
    WithTrail("GetStockData", [&](Steps& at) {
        // The grid lays out its columns and repaints once, when it is filled.
        const FlexGrid::Batch batch(*grid_);
        at(1);
        query_ = StockSql::StockData(goodsNo_);
        grid_->SetDataSource(Session().Db().Execute(query_));
        at(2);
        FitColumnWidths(*grid_, [](const std::string& key) {
            for (const ColumnTitle& c : ColumnTitles)
                if (key == c.key) return std::vector<std::string>{c.title};
            return std::vector<std::string>{};
        });
        at(3);
        SetSizeTitles(*grid_, goodsNo_, /*hide=*/true);
        at(4);
        if (!goodsNo_.empty()) mdlVsFlexGrid::VFG_ZeroToNull(*grid_, /*sizeColumnsOnly=*/true, "");
        at(5);
        SetGridStyle();
        at(6);
        ShowGoodsInCaption();
    });
}

// The goods item's number and name are hidden in the grid; the caption names the item after the
// window's own first word, which keys its saved place.
void frmStock::ShowGoodsInCaption() {
    std::string caption = Caption;
    if (!goodsNo_.empty()) caption += " " + goodsNo_;
    const int name = grid_->ColIndex("Goods_Name");
    if (name >= 0 && grid_->Rows() > grid_->FixedRows()) {
        const std::string goodsName = TrimBlanks(grid_->TextMatrix(grid_->FixedRows(), name));
        if (!goodsName.empty()) caption += " " + goodsName;
    }
    setWindowTitle(QString::fromStdString(caption));
}

void frmStock::SetGridStyle() {
    WithTrail("SetGridStyle", [&](Steps& at) {
        at(1);
        LoadGridLayout(*grid_, objectName().toStdString(), LayoutFile(), /*restoreGridSize=*/true);
        at(2);
        for (const ColumnTitle& c : ColumnTitles) {
            const int col = grid_->ColIndex(c.key);
            grid_->SetTextMatrix(0, col, c.title);
            if (c.hidden) grid_->SetColHidden(col, true);
        }
        at(3);
        // The warehouse stays in sight while the sizes scroll sideways.
        grid_->SetFrozenCols(2);
        for (const char* key : WarehouseColumns)
            grid_->SetColAlignment(grid_->ColIndex(key), FlexAlignment::LeftCenter);
    });
}

std::string frmStock::LayoutFile() const {
    return std::string(Caption) + ".DAT";
}

void frmStock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    grid_->setGeometry(rect());
}

void frmStock::closeEvent(QCloseEvent* event) {
    SaveGridLayout(*grid_, objectName().toStdString(), LayoutFile());
    winPos_.Save();
    QWidget::closeEvent(event);
}

}  // namespace LumoBusiness63
