#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/services/Components.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace LumoBusiness63 {

class Connection;

//! Programmatic name of the goods chooser.
inline constexpr const char* GoodsControlProgId = "CorvaneCtrls63.ctlGoods";

//! A goods chooser placed in a window: it lists the goods that a condition admits and writes the
//! goods the operator chose into a table. Set the connection, the condition and the operator,
//! then Fill.
class IGoodsControl : public Component {
  public:
    //! The connection the control reads and writes on.
    virtual void ActiveConnection(std::shared_ptr<Connection> connection) = 0;
    //! A condition on Goods_No appended to the goods query, starting with " AND".
    virtual void Filter(const std::string& condition) = 0;
    //! The operator whose brand rights decide which goods are offered.
    virtual void Operator(const std::string& operatorNo) = 0;
    //! Optional: the goods-line table and the bill whose quantity per goods item the list shows.
    virtual void BillQuantities(const std::string& goodsTable, const std::string& billIDName,
                                const std::string& billID) = 0;
    //! Lists the goods the condition admits, none chosen. Statement errors reach the caller.
    virtual void Fill() = 0;
    //! Creates the table of that name on the connection with the column Goods_No and one row per
    //! chosen goods item. Throws LumoError when there is no connection or the table exists.
    virtual void SaveSelected(std::string& tableName) = 0;
    //! The control's widget, to be placed in a window.
    virtual QWidget* Widget() = 0;
};

//! Our goods chooser: a search field, a list of goods number, name and quantity in the bill with
//! a check box per goods item, and buttons to choose all or none of the goods shown. Keyboard:
//! Down or Enter in the search field goes to the list, Space checks or clears the current goods
//! item, Alt+A and Alt+N choose all or none of the goods shown, Alt+F goes back to the search.
class ctlGoods : public QWidget, public IGoodsControl {
    Q_OBJECT
  public:
    explicit ctlGoods(QWidget* parent = nullptr);
    ~ctlGoods() override;

    void ActiveConnection(std::shared_ptr<Connection> connection) override;
    void Filter(const std::string& condition) override;
    void Operator(const std::string& operatorNo) override;
    void BillQuantities(const std::string& goodsTable, const std::string& billIDName,
                        const std::string& billID) override;
    void Fill() override;
    void SaveSelected(std::string& tableName) override;
    QWidget* Widget() override { return this; }

    //! The statement that Fill sends.
    std::string GoodsQuery() const;
    //! The goods numbers listed, in list order, and those chosen.
    std::vector<std::string> ListedGoods() const;
    std::vector<std::string> ChosenGoods() const;
    //! Chooses or clears one goods item; false when it is not listed.
    bool Choose(const std::string& goodsNo, bool chosen);
    //! Shows only goods whose number or name contains the text (case ignored).
    void Search(const std::string& text);
    //! Chooses or clears every goods item the search shows.
    void ChooseShown(bool chosen);

    QLineEdit& SearchBox() { return *search_; }
    QTableView& List() { return *list_; }
    QPushButton& AllButton() { return *all_; }
    QPushButton& NoneButton() { return *none_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ToggleCurrent();
    void ShowCount();

    std::shared_ptr<Connection> connection_;
    std::string filter_;
    std::string operator_;
    std::string quantityTable_, quantityKey_, quantityBill_;

    QLineEdit* search_;
    QTableView* list_;
    QPushButton* all_;
    QPushButton* none_;
    QLabel* count_;
    QStandardItemModel* model_;
    QSortFilterProxyModel* shown_;
};

//! Registers ctlGoods under GoodsControlProgId.
void RegisterGoodsControl();

}  // namespace LumoBusiness63
