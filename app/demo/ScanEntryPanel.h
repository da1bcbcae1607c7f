#pragma once

#include <QDialog>
#include <span>
#include <string>
#include <utility>

#include "LumoBusiness63/BillType.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace LumoDemo {

class DemoHost;

//! A work table of the host's own: a global temporary table on the session connection, dropped
//! when the host is done with it.
class HostWorkTable {
  public:
    //! columns: the column definitions inside CREATE TABLE's parentheses.
    explicit HostWorkTable(const std::string& columns);
    ~HostWorkTable();
    HostWorkTable(const HostWorkTable&) = delete;
    HostWorkTable& operator=(const HostWorkTable&) = delete;
    const std::string& Name() const { return name_; }

  private:
    std::string name_;
};

//! What the operator chose on a scan-entry panel, as the entry method takes it.
struct ScanEntryCall {
    LumoBusiness63::BillType type;
    bool allowEdit;
    std::string customer, warehouse, supplier;
    std::string refusedGoods;  // for the host's callback; "" refuses nothing
};

//! The demo host's panel in front of a scan-entry window (boxes, goods labels): the bill type,
//! the codes the entry method checks, AllowEdit and a goods item for the host's callback to
//! refuse; after the window closes, OperatorCancel and what the work table holds.
class ScanEntryPanel : public QDialog {
  public:
    using BillTypeChoice = std::pair<LumoBusiness63::BillType, const char*>;

    ScanEntryPanel(DemoHost& host, const QString& title, std::span<const BillTypeChoice> types,
                   const QString& refusedExample, const QString& openCaption);

  protected:
    DemoHost& Host() { return host_; }
    //! The panel's form, for options of one window.
    QFormLayout& Options() { return *form_; }
    //! Opens the window for the call (the session already applied); returns what the work table
    //! holds afterwards, one line of text per line.
    virtual std::string Open(ScanEntryCall& call) = 0;

  private:
    void OpenWindow();

    DemoHost& host_;
    QFormLayout* form_;
    QComboBox* billType_;
    QLineEdit *customer_, *warehouse_, *supplier_, *refused_;
    QCheckBox* allowEdit_;
    QLabel* result_;
    QPlainTextEdit* lines_;
};

}  // namespace LumoDemo
