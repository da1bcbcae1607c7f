#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "LumoBusiness63/counteract/BillCounteract.h"
#include "LumoBusiness63/widgets/clsResize.h"

class QPushButton;

namespace LumoBusiness63 {

class IGoodsControl;

//! The counteract window ("冲减单据"): the goods control fills the window, the buttons "&D.冲减"
//! (default) and "&C.取消" (also Esc) keep to its lower right corner.
//!     frmCounteract form(tables);
//!     form.ShowModal();                 // loads, shows maximised, returns when closed
//!     form.NewBillID();                 // the bill to go to, or ""
class frmCounteract : public QDialog {
    Q_OBJECT
  public:
    explicit frmCounteract(CounteractTables tables, QWidget* owner = nullptr);
    ~frmCounteract() override;

    //! Attaches the re-layout and fills the goods control with the bill's goods. A failure
    //! shows the error box "程序错误,请重试!" and leaves the window usable. ShowModal loads once.
    void Load();
    //! Loads when not yet loaded, shows the window maximised and modal, returns when it closes.
    void ShowModal();
    //! The new bill when the operator chose to go to it, else "".
    std::string NewBillID() const;

    BillCounteract& Counteract() { return counteract_; }
    //! The goods control; null when it could not be created.
    IGoodsControl* GoodsControl() const { return goods_.get(); }
    QPushButton& CounteractButton() { return *cmdCounteract_; }
    QPushButton& CancelButton() { return *cmdCancel_; }

  public slots:
    //! Cancel, Esc and the title bar's close: closes without a bill to go to.
    void reject() override;
    //! Releases the re-layout as the window closes.
    void done(int result) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnCounteract();

    BillCounteract counteract_;
    std::shared_ptr<IGoodsControl> goods_;
    QPushButton* cmdCounteract_;
    QPushButton* cmdCancel_;
    std::unique_ptr<clsResize> resize_;
    bool loaded_ = false;
};

//! Registers the window "frmCounteract" for Business::CounteractBill and the goods control.
void RegisterCounteract();

}  // namespace LumoBusiness63
