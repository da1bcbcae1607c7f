#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "LumoBusiness63/maintenance/DataClearing.h"
#include "LumoBusiness63/widgets/clsResize.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace LumoBusiness63 {

//! The initialisation window ("初始化数据"): the groups of InitTable as a tree with check boxes;
//! "&C.初始化" clears the ticked groups (DataClearing.h).
class frmClearData : public QDialog {
    Q_OBJECT
  public:
    explicit frmClearData(QWidget* owner = nullptr);
    ~frmClearData() override;

    //! Attaches the re-layout, reads the groups and builds the tree (InitClearNode), then makes
    //! parent nodes bold. A failure shows "程序错误,请重试!" (title "Form_Load") and keeps the
    //! tree built so far.
    void Load();

    QTreeWidget& TV() { return *tv_; }
    //! The tree's nodes in the order they were added.
    const std::vector<QTreeWidgetItem*>& Nodes() const { return items_; }
    //! The node of a group ("<ID>_"), or null.
    QTreeWidgetItem* Node(int groupID) const;
    QPushButton& CmdClearData() { return *cmdClearData_; }
    QPushButton& CmdExit() { return *cmdExit_; }
    QPushButton& ChkSelect() { return *chkSelect_; }
    QLabel& LblCaption() { return *lblCaption_; }
    QLabel& LblMsgText() { return *lblMsgText_; }
    QProgressBar& PB() { return *pb_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SetNodeStyle();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnSelectAll(bool down);
    void OnClearData();
    void ShowRun(bool running);

    DataClearing clearing_;
    std::vector<ClearNode> nodes_;
    std::vector<QTreeWidgetItem*> items_;
    QTreeWidget* tv_;
    QPushButton* cmdClearData_;
    QPushButton* cmdExit_;
    QPushButton* chkSelect_;
    QLabel* lblCaption_;
    QLabel* lblMsgText_;
    QProgressBar* pb_;
    std::unique_ptr<clsResize> resize_;
    bool ticking_ = false;
};

}  // namespace LumoBusiness63
