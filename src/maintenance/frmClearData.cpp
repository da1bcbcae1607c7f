/*
 * Shows the data groups that can be cleared as a checkable tree and clears the ticked ones through
 * clearing_. Widgets are placed in twips converted to pixels, and clsResize, created in Load,
 * rescales them on resize. Load builds nodes_ and items_ side by side so that item i stands for
 * node i. OnClearData relies on that pairing when it passes one tick flag per node to
 * clearing_.Clear. The ticking_ flag marks check changes made by code, so OnItemChanged ignores
 * them instead of cascading again.
 */
#include "LumoBusiness63/maintenance/frmClearData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QThread>
#include <QTreeWidget>
#include <utility>

#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"

namespace LumoBusiness63 {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The window's design, in twips.
constexpr long Width = 6600, Height = 6000, Margin = 120, ButtonWidth = 1300, ButtonHeight = 400;

// Lets the window repaint during long work while keeping user input out of the event processing.
void ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Parents are looked up by index in items, so each node's parent must come earlier in the list; a
// negative parent makes a top-level item. The node key goes in UserRole, which Node() matches
// against, and the group id goes in UserRole + 1.
QTreeWidgetItem* AddNode(QTreeWidget* tree, const std::vector<QTreeWidgetItem*>& items,
                         const ClearNode& n) {
    auto* item = n.parent < 0 ? new QTreeWidgetItem(tree)
                              : new QTreeWidgetItem(items[static_cast<std::size_t>(n.parent)]);
    item->setText(0, Q(n.group.caption));
    item->setData(0, Qt::UserRole, Q(n.Key()));
    item->setData(0, Qt::UserRole + 1, QString::number(n.group.id).toLower());
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Recursively pushes one check state down to every descendant; each change emits itemChanged,
// which callers silence with ticking_.
void SetSubtree(QTreeWidgetItem* item, Qt::CheckState state) {
    for (int i = 0; i < item->childCount(); ++i) {
        item->child(i)->setCheckState(0, state);
        SetSubtree(item->child(i), state);
    }
}

}  // namespace

frmClearData::frmClearData(QWidget* owner) : QDialog(owner) {
    setObjectName("frmClearData");
    setWindowTitle(Q(ClearText::Caption));
    resize(TwipsToPixels(Width, this), TwipsToPixels(Height, this));
    auto px = [this](long twips) { return TwipsToPixels(twips, this); };
    auto* note = new QLabel(Q("注意:"), this);
    note->setObjectName("Label1_3");
    note->setStyleSheet("color: red; font-weight: bold;");
    note->setGeometry(px(Margin), px(Margin), px(700), px(300));
    auto* warning = new QLabel(Q("数据初始化后将不能恢复,请慎用该功能."), this);
    warning->setObjectName("Label1_2");
    warning->setStyleSheet("font-weight: bold;");
    warning->setGeometry(px(Margin + 700), px(Margin), px(Width - 2 * Margin - 700), px(300));
    warning->setProperty("Tag", "WIDTH");
    note->setProperty("Tag", "FIX");
    tv_ = new QTreeWidget(this);
    tv_->setObjectName("TV");
    tv_->setHeaderHidden(true);
    // Worked numbers: the tree starts 480 twips down, is 6000 - 480 - 900 = 4620 twips high and
    // 6600 - 360 - 1300 = 4940 twips wide, leaving a column on the right for the buttons.
    const long treeTop = Margin + 360, treeHeight = Height - treeTop - 900;
    tv_->setGeometry(px(Margin), px(treeTop), px(Width - 3 * Margin - ButtonWidth), px(treeHeight));
    auto button = [&](const char* text, const char* name, int row) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        b->setProperty("Tag", "LEFT");
        b->setAutoDefault(false);
        // Buttons sit at x = 6600 - 120 - 1300 = 5180 twips and step down by 520, so rows 0, 1 and
        // 2 start at 480, 1000 and 1520.
        b->setGeometry(px(Width - Margin - ButtonWidth),
                       px(treeTop + row * (ButtonHeight + Margin)), px(ButtonWidth),
                       px(ButtonHeight));
        return b;
    };
    cmdClearData_ = button("&C.初始化", "CmdClearData", 0);
    cmdExit_ = button("&X.退出", "CmdExit", 1);
    chkSelect_ = button("选中所有", "ChkSelect", 2);
    // The select-all button is checkable so that each press toggles between selecting and clearing
    // all items.
    chkSelect_->setCheckable(true);
    lblCaption_ = new QLabel(Q("正在初始化:"), this);
    lblCaption_->setObjectName("LblCaption");
    lblCaption_->setStyleSheet("color: blue; font-weight: bold;");
    lblCaption_->setProperty("Tag", "TOP");
    lblCaption_->setGeometry(px(Margin), px(Height - 800), px(1200), px(300));
    lblMsgText_ = new QLabel(this);
    lblMsgText_->setObjectName("LblMsgText");
    lblMsgText_->setStyleSheet("color: blue;");
    lblMsgText_->setProperty("Tag", "TOP");
    lblMsgText_->setGeometry(px(Margin + 1300), px(Height - 800), px(Width - 2 * Margin - 1300),
                             px(300));
    pb_ = new QProgressBar(this);
    pb_->setObjectName("PB");
    pb_->setGeometry(px(Margin), px(Height - 420), px(Width - 2 * Margin), px(300));
    // Progress widgets stay hidden until a clearing run starts.
    ShowRun(false);
    connect(tv_, &QTreeWidget::itemChanged, this, &frmClearData::OnItemChanged);
    connect(chkSelect_, &QPushButton::toggled, this, &frmClearData::OnSelectAll);
    connect(cmdClearData_, &QPushButton::clicked, this, &frmClearData::OnClearData);
    connect(cmdExit_, &QPushButton::clicked, this, &QDialog::reject);
}

frmClearData::~frmClearData() = default;

void frmClearData::Load() {
    Steps at;
    try {
        at(1);
        resize_ = std::make_unique<clsResize>();
        resize_->SetForm(this);
        at(2);
        clearing_.Load();
        at(3);
        tv_->setUpdatesEnabled(false);
        ticking_ = true;
        tv_->clear();
        items_.clear();
        // Restores tree updates and clears ticking_ on every exit from this block, including the
        // rethrow below.
        struct Redraw {
            QTreeWidget* tree;
            bool& ticking;
            ~Redraw() {
                tree->setUpdatesEnabled(true);
                ticking = false;
            }
        } redraw{tv_, ticking_};
        // The nodes built before a failure stay in the tree.
        try {
            BuildClearTree(clearing_.Groups(), nodes_);
        } catch (...) {
            for (const ClearNode& n : nodes_) items_.push_back(AddNode(tv_, items_, n));
            throw;
        }
        // Appending in node order keeps items_ indices equal to nodes_ indices, which AddNode
        // needs for its parent lookup.
        for (const ClearNode& n : nodes_) items_.push_back(AddNode(tv_, items_, n));
        at(4);
        tv_->expandAll();
        SetNodeStyle();
    } catch (...) {
        // Bold is applied to whatever items exist, even after a failure.
        SetNodeStyle();
        ShowErrorBox(ClearText::LoadFailed, "Form_Load", at);
    }
}

QTreeWidgetItem* frmClearData::Node(int groupID) const {
    // Items are found by key: group 12 matches an item whose UserRole key is "12_"; nullptr is
    // returned when none matches.
    const QString key = QString::number(groupID) + "_";
    for (QTreeWidgetItem* item : items_)
        if (item->data(0, Qt::UserRole).toString() == key) return item;
    return nullptr;
}

void frmClearData::SetNodeStyle() {
    // Sets ticking_ while fonts change so the resulting itemChanged signals are ignored, then
    // restores the earlier value, which keeps it true when called inside Load's update window.
    const bool ticking = std::exchange(ticking_, true);
    for (QTreeWidgetItem* item : items_) {
        QFont font = item->font(0);
        // Items with children are shown in bold.
        font.setBold(item->childCount() > 0);
        item->setFont(0, font);
    }
    ticking_ = ticking;
}

void frmClearData::OnItemChanged(QTreeWidgetItem* item, int column) {
    // Changes made by code and changes to columns other than 0 are ignored, and the flag also
    // stops the cascade from re-entering for each child. Only descendants follow the change;
    // parent states are left as they are.
    if (ticking_ || column != 0) return;
    ticking_ = true;
    SetBusyCursor(this, true);
    SetSubtree(item, item->checkState(0));
    SetBusyCursor(this, false);
    ticking_ = false;
}

void frmClearData::OnSelectAll(bool down) {
    // ticking_ stops each of these changes from cascading, since every item is set here anyway.
    ticking_ = true;
    for (QTreeWidgetItem* item : items_) item->setCheckState(0, down ? Qt::Checked : Qt::Unchecked);
    ticking_ = false;
    chkSelect_->setText(QString::fromUtf8(down ? "取消所有" : "选中所有"));
}

void frmClearData::ShowRun(bool running) {
    lblCaption_->setVisible(running);
    lblMsgText_->setVisible(running);
    pb_->setVisible(running);
}

void frmClearData::OnClearData() {
    // Asks first with No as the default button; any answer but Yes leaves the data alone.
    if (Ui().Message(ClearText::Confirm, MessageIcon::Question, MessageButtons::YesNo,
                     DefaultButton::Second, "警告") != MessageResult::Yes)
        return;
    Steps at;
    try {
        at(1);
        SetBusyCursor(this, true);
        ShowRun(true);
        // The bar's range is the item count; clearing_.Clear reports progress through the view
        // callbacks below.
        pb_->setMaximum(static_cast<int>(items_.size()));
        pb_->setValue(0);
        at(2);
        std::vector<bool> ticked;
        // One flag per item, in items_ order, matching nodes_ by index.
        for (QTreeWidgetItem* item : items_) ticked.push_back(item->checkState(0) == Qt::Checked);
        DataClearing::View view;
        view.repaint = ProcessEvents;
        view.nodeStarted = [this](int, const std::string& caption) {
            lblMsgText_->setText(Q(caption));
        };
        view.progress = [this](int value) { pb_->setValue(value); };
        // Waits the given milliseconds while still processing events every 20 ms; for example,
        // wait(100) loops about five times.
        view.wait = [](int ms) {
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < ms) {
                ProcessEvents();
                QThread::msleep(20);
            }
        };
        const bool rightsReset = clearing_.Clear(nodes_, ticked, view);
        at(3);
        // Clear returns true when rights were reset, and that result switches the message to the
        // exclamation icon.
        Ui().Message(ClearSucceededText(rightsReset),
                     rightsReset ? MessageIcon::Exclamation : MessageIcon::Information,
                     MessageButtons::OK, DefaultButton::First, "提示");
        ShowRun(false);
        SetBusyCursor(this, false);
    } catch (...) {
        ShowErrorBox(ClearText::Failed, "错误", at);
        ShowRun(false);
        SetBusyCursor(this, false);
    }
}

void frmClearData::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // resize_ exists only after Load, so resizes before that are skipped.
    if (resize_) resize_->Resize();
}

}  // namespace LumoBusiness63
