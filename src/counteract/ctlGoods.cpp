/*
 * A Qt widget that lists goods as checkable rows, narrows them with a search box and writes the
 * chosen goods numbers into a database table. The host sets a connection, an extra SQL condition,
 * an operator whose brand rights limit the list, and optionally a bill whose per-goods quantities
 * fill the third column, then calls Fill. A proxy model filters the visible rows by the search
 * text, while check states live on the source model, so hidden rows keep their choice. Key
 * handling moves focus from the search box into the list, and Space toggles the current row.
 */
#include "LumoBusiness63/counteract/ctlGoods.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <map>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/widgets/QtHelpers.h"

namespace LumoBusiness63 {

namespace {

// Source model columns; the check box sits in the goods number column.
enum Column { GoodsNoColumn = 0, NameColumn = 1, QuantityColumn = 2 };

// Shows the rows whose goods number or name contains the search text.
class GoodsSearch : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetText(const QString& text) {
        text_ = text.trimmed();
        invalidateFilter();
    }

  protected:
    // Case-insensitive substring match on goods number or name; an empty search shows every row,
    // and SetText trims, so blanks alone count as empty.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (text_.isEmpty()) return true;
        for (int column : {GoodsNoColumn, NameColumn}) {
            const QString cell = sourceModel()->index(row, column, parent).data().toString();
            if (cell.contains(text_, Qt::CaseInsensitive)) return true;
        }
        return false;
    }

  private:
    QString text_;
};

}  // namespace

// Every child and both models are parented to this widget, so Qt deletes them with it.
ctlGoods::ctlGoods(QWidget* parent)
    : QWidget(parent),
      search_(new QLineEdit(this)),
      list_(new QTableView(this)),
      all_(new QPushButton(QString::fromUtf8("&A.全选"), this)),
      none_(new QPushButton(QString::fromUtf8("&N.全不选"), this)),
      count_(new QLabel(this)),
      model_(new QStandardItemModel(0, 3, this)),
      shown_(new GoodsSearch(this)) {
    setObjectName("ctlGoods");
    model_->setHorizontalHeaderLabels(
        {QString::fromUtf8("货号"), QString::fromUtf8("货品名称"), QString::fromUtf8("数量")});
    shown_->setSourceModel(model_);

    auto* searchLabel = new QLabel(QString::fromUtf8("&F.查找:"), this);
    searchLabel->setBuddy(search_);
    search_->setObjectName("txtSearch");
    search_->setPlaceholderText(QString::fromUtf8("货号或名称"));
    search_->setClearButtonEnabled(true);
    list_->setObjectName("lstGoods");
    list_->setModel(shown_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(false);
    list_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    all_->setObjectName("cmdAll");
    none_->setObjectName("cmdNone");
    for (QPushButton* b : {all_, none_}) b->setAutoDefault(false);
    count_->setObjectName("lblCount");

    auto* top = new QHBoxLayout;
    top->addWidget(searchLabel);
    top->addWidget(search_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(all_);
    bottom->addWidget(none_);
    bottom->addStretch(1);
    bottom->addWidget(count_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    setTabOrder(search_, list_);
    setTabOrder(list_, all_);
    setTabOrder(all_, none_);

    // Typing goes through Search, which writes the text back only when it differs, so the signal
    // does not loop.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { Search(text.toStdString()); });
    connect(all_, &QPushButton::clicked, this, [this] { ChooseShown(true); });
    connect(none_, &QPushButton::clicked, this, [this] { ChooseShown(false); });
    // Any item change, a check toggle included, refreshes the count label.
    connect(model_, &QStandardItemModel::itemChanged, this, [this] { ShowCount(); });
    // Key presses on both children go through eventFilter first.
    search_->installEventFilter(this);
    list_->installEventFilter(this);
    ShowCount();
}

ctlGoods::~ctlGoods() = default;

void ctlGoods::ActiveConnection(std::shared_ptr<Connection> connection) {
    connection_ = std::move(connection);
}

void ctlGoods::Filter(const std::string& condition) {
    // Appended raw after "WHERE 1 = 1", so it needs a leading space and connective, e.g. " AND
    // Brand = 'X'".
    filter_ = condition;
}

void ctlGoods::Operator(const std::string& operatorNo) {
    operator_ = operatorNo;
}

void ctlGoods::BillQuantities(const std::string& goodsTable, const std::string& billIDName,
                              const std::string& billID) {
    quantityTable_ = goodsTable;
    quantityKey_ = billIDName;
    quantityBill_ = billID;
}

std::string ctlGoods::GoodsQuery() const {
    // With operator U1, goods are kept whose brand is listed for U1 in RightBrand, or all goods
    // when U1 has brand "全部"; an empty operator adds no limit.
    std::string sql = "SELECT Goods_No,Goods_Name FROM Goods WHERE 1 = 1" + filter_;
    if (!operator_.empty()) {
        // The brands the operator may use, or every brand with the right "全部".
        const std::string user = SqlText(operator_);
        sql += " AND (EXISTS (SELECT * FROM RightBrand WHERE UserNo = '" + user +
               "' AND Brand = '全部') OR Brand IN (SELECT Brand FROM RightBrand WHERE UserNo = '" +
               user + "'))";
    }
    return sql + " ORDER BY Goods_No";
}

void ctlGoods::Fill() {
    // Throws without a connection. Quantities are read first, into a map keyed by goods number;
    // the goods query runs before the old rows are removed, so a failing query leaves the list as
    // it was.
    if (!connection_)
        throw LumoError(ErrorNumber::ObjectClosed, "The goods control has no connection");
    std::map<std::string, Value> quantities;
    if (!quantityTable_.empty()) {
        auto rs = connection_->Execute("SELECT Goods_No,SUM(Quantity) AS Qt FROM [" +
                                       quantityTable_ + "] WHERE [" + quantityKey_ + "] = '" +
                                       SqlText(quantityBill_) + "' GROUP BY Goods_No");
        for (; !rs->Eof(); rs->MoveNext()) quantities[rs->GetValue(0).Text()] = rs->GetValue(1);
        rs->Close();
    }
    auto rs = connection_->Execute(GoodsQuery());
    // Rebuilding resets every check state to unchecked.
    model_->removeRows(0, model_->rowCount());
    for (; !rs->Eof(); rs->MoveNext()) {
        const std::string goodsNo = rs->GetValue(0).Text();
        auto* number = new QStandardItem(Q(goodsNo));
        number->setCheckable(true);
        number->setCheckState(Qt::Unchecked);
        number->setEditable(false);
        auto* name = new QStandardItem(Q(rs->GetValue(1).Text()));
        name->setEditable(false);
        auto* quantity = new QStandardItem;
        quantity->setEditable(false);
        quantity->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Goods without a row in the quantity map get an empty quantity cell.
        if (auto it = quantities.find(goodsNo); it != quantities.end())
            quantity->setData(Q(it->second.Text()), Qt::DisplayRole);
        model_->appendRow({number, name, quantity});
    }
    rs->Close();
    list_->resizeColumnToContents(GoodsNoColumn);
    // The first visible row becomes current so keyboard use can start at once.
    if (shown_->rowCount() > 0) list_->setCurrentIndex(shown_->index(0, GoodsNoColumn));
    ShowCount();
}

void ctlGoods::SaveSelected(std::string& tableName) {
    if (!connection_)
        throw LumoError(ErrorNumber::ObjectClosed, "The goods control has no connection");
    // SELECT INTO with WHERE 1 = 0 creates an empty table with a Goods_No column, so the table
    // must not exist yet. One INSERT follows per chosen goods, rows hidden by the search included.
    connection_->Execute("SELECT Goods_No INTO [" + tableName + "] FROM Goods WHERE 1 = 0");
    for (const std::string& goodsNo : ChosenGoods())
        connection_->Execute("INSERT INTO [" + tableName + "] (Goods_No) VALUES ('" +
                             SqlText(goodsNo) + "')");
}

// Reads the source model, so rows hidden by the search are included.
std::vector<std::string> ctlGoods::ListedGoods() const {
    std::vector<std::string> goods;
    for (int row = 0; row < model_->rowCount(); ++row)
        goods.push_back(model_->item(row, GoodsNoColumn)->text().toStdString());
    return goods;
}

std::vector<std::string> ctlGoods::ChosenGoods() const {
    std::vector<std::string> goods;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QStandardItem* item = model_->item(row, GoodsNoColumn);
        if (item->checkState() == Qt::Checked) goods.push_back(item->text().toStdString());
    }
    return goods;
}

// Works on hidden rows too; true for the first row whose goods number matches, false when none
// does.
bool ctlGoods::Choose(const std::string& goodsNo, bool chosen) {
    for (int row = 0; row < model_->rowCount(); ++row) {
        QStandardItem* item = model_->item(row, GoodsNoColumn);
        if (item->text().toStdString() != goodsNo) continue;
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        return true;
    }
    return false;
}

// Called from code with new text, setText fires textChanged and re-enters here; on that pass the
// texts match and it stops.
void ctlGoods::Search(const std::string& text) {
    static_cast<GoodsSearch*>(shown_)->SetText(Q(text));
    if (search_->text() != Q(text)) search_->setText(Q(text));
    if (shown_->rowCount() > 0 && !list_->currentIndex().isValid())
        list_->setCurrentIndex(shown_->index(0, GoodsNoColumn));
}

void ctlGoods::ChooseShown(bool chosen) {
    // Only rows that pass the search are changed; each proxy row is mapped to its source item.
    for (int row = 0; row < shown_->rowCount(); ++row) {
        const QModelIndex source = shown_->mapToSource(shown_->index(row, GoodsNoColumn));
        model_->itemFromIndex(source)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
}

void ctlGoods::ToggleCurrent() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) return;
    // siblingAtColumn lets Space toggle the row whichever cell is current.
    const QModelIndex source = shown_->mapToSource(current.siblingAtColumn(GoodsNoColumn));
    QStandardItem* item = model_->itemFromIndex(source);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void ctlGoods::ShowCount() {
    // The chosen count covers all rows, not only those shown.
    count_->setText(QString::fromUtf8("已选 %1 种,共 %2 种货品")
                        .arg(ChosenGoods().size())
                        .arg(model_->rowCount()));
}

bool ctlGoods::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Down, Return or Enter in the search box moves focus into the list, picking the first visible
    // row if none is current; the key is consumed.
    if (watched == search_ &&
        (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        list_->setFocus();
        if (!list_->currentIndex().isValid() && shown_->rowCount() > 0)
            list_->setCurrentIndex(shown_->index(0, GoodsNoColumn));
        return true;
    }
    if (watched == list_ && key == Qt::Key_Space) {
        ToggleCurrent();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterGoodsControl() {
    // The factory makes a new ctlGoods with no parent on each call.
    Components::Register(GoodsControlProgId, [] {
        return std::static_pointer_cast<Component>(std::make_shared<ctlGoods>());
    });
}

}  // namespace LumoBusiness63
