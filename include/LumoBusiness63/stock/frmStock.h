#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "LumoBusiness63/services/RecordWinPos.h"
#include "LumoBusiness63/widgets/WidgetPlacement.h"

namespace LumoBusiness63 {

class FlexGrid;

//! The stock window ("仓库库存分布"): one goods item's stock in every warehouse, one line per
//! warehouse, colour and length, one column per size of the goods item. It is shown without
//! blocking the host and stays above the other windows; there is one at a time, and a new goods
//! number reloads it. Its caption names the goods item shown ("仓库库存分布 G001 <name>"). Its
//! place is kept in "QormRules.INI" of the library folder and its column layout in the layout file
//! "仓库库存分布.DAT".
//!     frmStock* form = frmStock::Instance();   // made and loaded when none is open
//!     form->Goods_no("G001");                  // reads the stock
//!     form->show();
class frmStock : public QWidget {
    Q_OBJECT
  public:
    //! The open stock window; a new one, loaded, when none is open. It deletes itself when closed.
    static frmStock* Instance();
    //! The open stock window, or nullptr.
    static frmStock* OpenInstance();

    //! A window of its own, not the shared one (it is not deleted when closed); call Load next.
    explicit frmStock(QWidget* parent = nullptr);
    ~frmStock() override;

    //! The window's loading: its saved place, the house grid style, above all other windows.
    //! A failure shows "程序错误,请重试!" ("Form_Load"); the window stays usable.
    void Load();

    //! Stores the goods number and reads its stock. Failures leave with " --> Let Goods_No".
    void Goods_no(const std::string& goodsNo);
    const std::string& Goods_no() const { return goodsNo_; }
    //! The last query sent.
    const std::string& Query() const { return query_; }

    //! Reads the stock of Goods_no into the grid, titles its sizes (other size columns hidden),
    //! blanks zero quantities. Failures leave with " --> GetStockData".
    void GetStockData();
    //! The saved column layout, then the column titles; goods number and name hidden.
    //! Failures leave with " --> SetGridStyle".
    void SetGridStyle();

    FlexGrid& fg1() { return *grid_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    //! Saves the column layout and the window's place.
    void closeEvent(QCloseEvent* event) override;

  private:
    //! The layout file's name: the window's own caption + ".DAT" (without the goods item).
    std::string LayoutFile() const;
    void ShowGoodsInCaption();

    FlexGrid* grid_;
    std::string goodsNo_;
    std::string query_;
    WidgetPlacement placement_;
    RecordWinPos winPos_;
    static QPointer<frmStock> instance_;
};

}  // namespace LumoBusiness63
