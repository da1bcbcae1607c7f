#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QPushButton;

namespace LumoBusiness63 {

class FlexGrid;
class Recordset;

//! A modal window that shows a record set in a read-only grid and exports it to a spreadsheet.
//! Callers set the caption and the record set (in either order), then ShowModal; the window does
//! not change the record set and lets go of it when it closes.
//!     frmShowData form(owner);
//!     form.Caption("数据导入错误信息");
//!     form.RecordSet(errors);
//!     form.ShowModal();
class frmShowData : public QDialog {
    Q_OBJECT
  public:
    explicit frmShowData(QWidget* owner = nullptr);
    ~frmShowData() override;

    void Caption(const std::string& caption);
    std::string Caption() const;
    //! Binds the grid to the record set and gives it the house style, read-only.
    void RecordSet(std::shared_ptr<Recordset> recordset);
    //! Shows the window modally, centred on its owner; returns when the operator closes it.
    void ShowModal();

    FlexGrid& Grid() { return *grid_; }
    QPushButton& ExportButton() { return *export_; }
    QPushButton& ExitButton() { return *exit_; }

    //! Writes the grid's record set to a spreadsheet under the window's caption and shows it.
    void Export();

  public slots:
    //! Unbinds the grid before the window closes.
    void done(int result) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Relayout();

    FlexGrid* grid_;
    QPushButton* export_;
    QPushButton* exit_;
};

}  // namespace LumoBusiness63
