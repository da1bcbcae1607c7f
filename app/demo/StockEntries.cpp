// The stock views in the demo host: the entry panel asks for a goods item (and a shop) from the
// demo database, then calls ShowStock or ShowSaleStockForSorting; two scenarios take their
// pictures.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "DemoDatabase.h"
#include "DemoHost.h"
#include "EntryActions.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/resultview/clsExcel.h"
#include "LumoBusiness63/stock/frmSaleStockForSorting.h"
#include "LumoBusiness63/stock/frmStock.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "Scenarios.h"

namespace LumoDemo {

using namespace LumoBusiness63;
namespace Sample = DemoData::Sample;

namespace {

//! One list of the chooser: codes and names read by a query of two columns.
struct CodeSource {
    // The text of the label above the list.
    QString caption;
    // Column 0 of each row is taken as the code and column 1 as its name.
    std::string query;
    // The code made current when the list is filled; if no row has it, nothing is current.
    std::string preselected;
};

//! A list of codes with their names and a filter line above it.
class CodeList : public QWidget {
  public:
    CodeList(const CodeSource& source, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(source.caption));
        filter_ = new QLineEdit;
        filter_->setPlaceholderText("筛选");
        layout->addWidget(filter_);
        list_ = new QListWidget;
        layout->addWidget(list_, 1);
        // Each item shows "code  name" and keeps the bare code under Qt::UserRole, so Chosen never
        // has to split the shown text.
        auto rows = Session().Db().Execute(source.query);
        for (; !rows->Eof(); rows->MoveNext()) {
            const std::string code = rows->GetValue(0).Text();
            auto* item = new QListWidgetItem(Q(code + "  " + rows->GetValue(1).Text()), list_);
            item->setData(Qt::UserRole, Q(code));
            if (code == source.preselected) list_->setCurrentItem(item);
        }
        // Items are hidden when their shown text lacks the typed text, ignoring case, so names
        // match as well as codes; an empty filter shows every item again.
        connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
            for (int i = 0; i < list_->count(); ++i)
                list_->item(i)->setHidden(
                    !list_->item(i)->text().contains(text, Qt::CaseInsensitive));
            // A choice the filter hides gives way to the first item still shown.
            if (!list_->currentItem() || list_->currentItem()->isHidden())
                list_->setCurrentItem(FirstShown());
        });
    }
    QListWidget& List() { return *list_; }
    QLineEdit& Filter() { return *filter_; }
    // A current item that is null or hidden falls back to the first shown item. The result is an
    // empty string when the list is empty or every item is hidden, which ChooseCodes treats as
    // unchosen.
    std::string Chosen() const {
        const QListWidgetItem* item = list_->currentItem();
        if (!item || item->isHidden()) item = FirstShown();
        return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
    }

  private:
    // Searches in list order; returns null when every item is hidden.
    QListWidgetItem* FirstShown() const {
        for (int i = 0; i < list_->count(); ++i)
            if (!list_->item(i)->isHidden()) return list_->item(i);
        return nullptr;
    }

    QLineEdit* filter_;
    QListWidget* list_;
};

//! Asks for one code from each source; nothing when the operator cancels or leaves one unchosen.
std::vector<std::string> ChooseCodes(QWidget* owner, const QString& title,
                                     const std::vector<CodeSource>& sources) {
    QDialog dialog(owner);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* lists = new QHBoxLayout;
    std::vector<CodeList*> choosers;
    for (const CodeSource& source : sources) {
        // The lists are children of the dialog and go with it.
        choosers.push_back(new CodeList(source, &dialog));
        lists->addWidget(choosers.back());
        // A double-click accepts only when there is a single list. With two or more, the dialog
        // ends through its buttons. Capturing choosers by reference holds because exec runs and
        // ends inside this function.
        QObject::connect(&choosers.back()->List(), &QListWidget::itemDoubleClicked, &dialog,
                         [&dialog, &choosers] {
                             if (choosers.size() == 1) dialog.accept();
                         });
    }
    layout->addLayout(lists, 1);
    layout->addWidget(OkCancelButtons(dialog));
    // The width is 360 pixels per list, for example 720 for shops and goods.
    dialog.resize(360 * static_cast<int>(sources.size()), 480);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::string> codes;
    // Codes come in the order of the sources. One empty code empties the whole result, so callers
    // test only empty().
    for (const CodeList* chooser : choosers) {
        codes.push_back(chooser->Chosen());
        if (codes.back().empty()) return {};
    }
    return codes;
}

const CodeSource Goods{"货品", "SELECT Goods_No, Goods_Name FROM Goods ORDER BY Goods_No",
                       Sample::Goods};
const CodeSource Shops{"店铺", "SELECT Customer_ID, Abbrev FROM Customer ORDER BY Customer_ID",
                       Sample::Customer};

void ShowStockFor(DemoHost& host) {
    // With one source, codes[0] is the goods code.
    const std::vector<std::string> codes = ChooseCodes(&host, "仓库库存分布: 选择货品", {Goods});
    if (!codes.empty()) host.Library().ShowStock(codes[0]);
}

void ShowSalesAgainstStockFor(DemoHost& host) {
    const std::vector<std::string> codes =
        ChooseCodes(&host, "销售库存对比: 选择店铺和货品", {Shops, Goods});
    // In source order, codes[0] is the shop and codes[1] the goods item.
    if (!codes.empty()) host.Library().ShowSaleStockForSorting(codes[0], codes[1]);
}

// ---- scenarios ---------------------------------------------------------------------------------

std::string RunStockByWarehouse(DemoHost& host, const std::string& screenshot) {
    host.Library().ShowStock(Sample::Goods);
    // ShowStock leaves its window open, and it is found through OpenInstance. Fewer than two grid
    // rows counts as showing no warehouse lines.
    frmStock* form = frmStock::OpenInstance();
    if (!form) return "ShowStock opened no stock window";
    if (form->fg1().Rows() < 2) return "the stock window shows no warehouse lines";
    form->resize(900, 420);
    // Lets the resize take effect before the grab.
    QApplication::processEvents();
    const bool saved = form->grab().save(Q(screenshot));
    form->close();
    if (!saved) return "the screenshot could not be written to " + screenshot;
    return {};
}

std::string RunSalesAgainstStock(DemoHost& host, const std::string& screenshot) {
    std::string exported;
    const WorkbookViewer oldViewer = SetWorkbookViewer([&](const std::string& path) {
        exported = path;
        return true;
    });
    bool saved = false, opened = false;
    // The timer is armed before the call and fires in the event loop the call runs. It finds the
    // window as the active modal widget, photographs it, exports and exits.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<frmSaleStockForSorting*>(QApplication::activeModalWidget());
        // Without a modal window of that type, opened stays false and the scenario reports that no
        // window opened.
        if (!form) return;
        opened = true;
        saved = form->grab().save(Q(screenshot));
        form->CmdExcel().click();
        form->CmdExit().click();
    });
    host.Library().ShowSaleStockForSorting(Sample::Customer, Sample::Goods);
    // The viewer is restored before any of the checks below.
    SetWorkbookViewer(oldViewer);
    if (!opened) return "ShowSaleStockForSorting opened no window";
    if (!saved) return "the screenshot could not be written to " + screenshot;
    if (exported.empty() || !std::filesystem::exists(exported))
        return "the export wrote no workbook";
    return {};
}

// Called at once during static initialisation. It keys two entry actions by window class name and
// registers two scenarios.
const bool registered = [] {
    RegisterEntryAction("frmStock", ShowStockFor);
    RegisterEntryAction("frmSaleStockForSorting", ShowSalesAgainstStockFor);
    RegisterScenario(
        {"stock-by-warehouse", "G001's stock in every warehouse (ShowStock)", RunStockByWarehouse});
    RegisterScenario(
        {"sales-against-stock",
         "C001's sales of G001 against its shop stock, exported (ShowSaleStockForSorting)",
         RunSalesAgainstStock});
    return true;
}();

}  // namespace
}  // namespace LumoDemo
