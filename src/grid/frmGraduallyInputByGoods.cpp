/*
 * A goods lookup dialog: every change of the search box queries vGoods and fills a read-only list.
 * Up, Down, Ctrl+Home and Ctrl+End in the box move the list's selection; Return or a double click
 * stores the selected row's goods number in goodsNo_ and accepts, while Escape unloads. The caller
 * sets the starting text with SetGoods_no before ShowModal and reads Goods_no afterwards. The
 * first showing after construction or Unload lays out the list and runs the first search.
 */
#include "LumoBusiness63/grid/frmGraduallyInputByGoods.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/widgets/KeyCodes.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

constexpr long FormWidth = 5820;
constexpr long FormHeight = 6165;
constexpr long Margin = 120;
constexpr long ListTop = 840;
// The part of the search text selected when the box gets the focus.
constexpr int SelectedOnFocus = 20;

}  // namespace

// Row 0 is the title row and rows 1 to last hold data. Keys not handled give nullopt so the caller
// passes them on; a move without topRow keeps the scroll. Down from the title row, or in an empty
// list, stays put; from the last row it wraps to 1 and scrolls to the top. Example: row 5 with
// bottomRow 5 and topRow 1 moves to 6 and scrolls to top row 2.
std::optional<GoodsListMove> NavigateGoodsList(int keyCode, int shift, int row, int rows,
                                               int topRow, int bottomRow) {
    const int last = rows - 1;
    switch (keyCode) {
        case KeyCode::Down: {
            if (row == 0 || last < 1) return GoodsListMove{row, std::nullopt};
            GoodsListMove move{row < last ? row + 1 : 1, std::nullopt};
            if (row == last)
                move.topRow = 1;
            else if (move.row == bottomRow + 1)
                move.topRow = topRow + 1;
            return move;
        }
        case KeyCode::Up: {
            if (last < 1) return GoodsListMove{row, std::nullopt};
            // Up from row 1 or the title row wraps to the last row. The list scrolls to put the
            // new row on top when it lies above topRow or below bottomRow. Example: 11 rows, row
            // 1, bottom 5 moves to 10 with top row 10.
            GoodsListMove move{row <= 1 ? last : row - 1, std::nullopt};
            if (move.row < topRow || move.row - 1 >= bottomRow) move.topRow = move.row;
            return move;
        }
        case KeyCode::Home:
            // Without Ctrl these give nullopt, so Home and End keep moving the cursor within the
            // box.
            if (shift != ShiftState::Ctrl) return std::nullopt;
            if (last < 1) return GoodsListMove{row, std::nullopt};
            return GoodsListMove{1, 1};
        case KeyCode::End:
            if (shift != ShiftState::Ctrl) return std::nullopt;
            if (last < 1) return GoodsListMove{row, std::nullopt};
            return GoodsListMove{last, last};
        default:
            return std::nullopt;
    }
}

namespace GoodsLookupSql {

// Quotes are handled by SqlText first; then each of %, _ and [ is bracketed so that the typed text
// matches literally. Example: "5%_off" becomes "5[%][_]off".
std::string LikeText(const std::string& text) {
    std::string safe;
    for (char c : SqlText(text)) {
        // A pattern character between brackets stands for itself.
        if (c == '%' || c == '_' || c == '[')
            safe += std::string("[") + c + "]";
        else
            safe += c;
    }
    return safe;
}

// An empty text lists all goods. Otherwise the goods number may match anywhere, while the name and
// HelpRemember match only as a prefix; results come in Goods_No order.
std::string FindGoodsData(const std::string& text) {
    std::string sql = "SELECT Goods_No, Goods_Name, HelpRemember\r\n FROM vGoods\r\n";
    if (!text.empty()) {
        const std::string like = LikeText(text);
        sql += " WHERE Goods_No LIKE '%" + like + "%'\r\n";
        sql += "     OR Goods_Name LIKE '" + like + "%'\r\n";
        sql += "     OR HelpRemember LIKE '" + like + "%'\r\n";
    }
    return sql + " ORDER BY Goods_No\r\n";
}

}  // namespace GoodsLookupSql

frmGraduallyInputByGoods::frmGraduallyInputByGoods(QWidget* parent) : QDialog(parent) {
    setObjectName("frmGraduallyInputByGoods");
    setWindowTitle(QString::fromUtf8("货号输入"));
    resize(TwipsToPixels(FormWidth, this), TwipsToPixels(FormHeight, this));

    label1_ = PlaceInTwips(new QLabel(QString::fromUtf8("请输入货号或助记码(模糊查找):"), this),
                           "Label1", "FIX", Margin, Margin, 3600, 300);
    QFont bold = label1_->font();
    bold.setBold(true);
    label1_->setFont(bold);
    txtGoodsNo_ = PlaceInTwips(new QLineEdit(this), "TxtGoods_No", "WIDTH", Margin, 450,
                               FormWidth - 2 * Margin, 330);
    fgGoods_ = PlaceInTwips(new FlexGrid(this), "fgGoods", nullptr, Margin, ListTop,
                            FormWidth - 2 * Margin, FormHeight - ListTop - Margin);

    // The window sees the keys before its controls.
    txtGoodsNo_->installEventFilter(this);
    // Filters on both controls let Escape and Return reach FormKeyDown from either of them.
    fgGoods_->installEventFilter(this);
    connect(txtGoodsNo_, &QLineEdit::textChanged, this,
            &frmGraduallyInputByGoods::OnSearchTextChanged);
    // Errors from a double click are shown in a box and do not leave the signal.
    connect(fgGoods_, &FlexGrid::DblClick, this, [this] {
        Steps at;
        try {
            at(1);
            SelectGoods();
        } catch (...) {
            ShowErrorBox("选择货号失败,请重试!", "错误", at);
        }
    });
}

frmGraduallyInputByGoods::~frmGraduallyInputByGoods() = default;

void frmGraduallyInputByGoods::ShowModal() {
    // loaded_ is set before SetControls, so a failed setup is not retried until Unload. exec
    // blocks until accept or reject.
    if (!loaded_) {
        loaded_ = true;
        Steps at;
        try {
            at(1);
            SetControls();
        } catch (...) {
            ShowErrorBox("程序错误,请重试!", "Form_Load", at);
        }
    }
    exec();
}

// Clears the list and the result. The box is cleared with its signals blocked so that clearing
// does not run a search. goodsNo_ is left unchanged.
void frmGraduallyInputByGoods::Unload() {
    loaded_ = false;
    fgGoods_->SetDataSource(nullptr);
    found_.reset();
    {
        const QSignalBlocker quiet(txtGoodsNo_);
        txtGoodsNo_->clear();
    }
    QDialog::reject();
}

void frmGraduallyInputByGoods::SetControls() {
    WithTrail("SetControls", [&](Steps& at) {
        at(1);
        resize_.SetForm(this);
        at(2);
        // With a starting text, setText fires textChanged, whose handler searches; otherwise all
        // goods are listed directly.
        if (!goodsNo_.empty())
            txtGoodsNo_->setText(Q(goodsNo_));  // the change handler searches
        else
            FindGoodsData("");
        at(3);
        mdlVsFlexGrid::ApplyGridStyle(*fgGoods_);
        // A read-only list that selects whole rows.
        fgGoods_->SetSelectionMode(FlexSelectionMode::ByRow);
        fgGoods_->SetAllowUserMovingColumns(false);
        fgGoods_->SetAllowBigSelection(false);
        fgGoods_->SetExtendLastCol(true);
        fgGoods_->SetAutoSearch(FlexAutoSearch::None);
    });
}

void frmGraduallyInputByGoods::FindGoodsData(const std::string& text) {
    WithTrail("FindGoodsData", [&](Steps& at) {
        at(1);
        found_ = Session().Db().Execute(GoodsLookupSql::FindGoodsData(text));
        at(2);
        fgGoods_->SetDataSource(found_);
        // Every new result brings its own columns: the list's titles and widths again.
        fgGoods_->SetColHidden(0, true);
        const struct {
            const char* key;
            const char* title;
            long width;
        } columns[] = {{"Goods_No", "货号", 1500},
                       {"Goods_Name", "货品名称", 2000},
                       {"HelpRemember", "助记码", -1}};
        for (const auto& c : columns) {
            const int col = fgGoods_->ColIndex(c.key);
            if (col < 0) continue;
            fgGoods_->SetTextMatrix(0, col, c.title);
            if (c.width > 0) fgGoods_->SetColWidth(col, c.width);
        }
    });
}

void frmGraduallyInputByGoods::SelectGoods() {
    WithTrail("SelectGoods", [&](Steps& at) {
        at(1);
        // Only a data row changes goodsNo_; from the title row the previous value is kept and the
        // dialog still accepts.
        if (fgGoods_->Row() > 0 && fgGoods_->Row() < fgGoods_->Rows())
            goodsNo_ =
                TrimBlanks(fgGoods_->TextMatrix(fgGoods_->Row(), fgGoods_->ColIndex("Goods_No")));
        at(2);
        // Hidden, not unloaded: the next showing finds the search as it is.
        accept();
    });
}

void frmGraduallyInputByGoods::OnSearchTextChanged(const QString& text) {
    Steps at;
    try {
        at(1);
        FindGoodsData(text.toStdString());
        at(2);
        // The first data row is selected after each search, so Return takes it.
        if (fgGoods_->Rows() > 1) fgGoods_->Select(1, 1);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "TxtGoods_No_Change", at);
    }
}

// Returns true when the key was handled, and also when an error was shown, so a handled key is not
// passed on.
bool frmGraduallyInputByGoods::NavigateList(int keyCode, int shift) {
    Steps at;
    try {
        at(1);
        FlexGrid& list = *fgGoods_;
        const std::optional<GoodsListMove> move = NavigateGoodsList(
            keyCode, shift, list.Row(), list.Rows(), list.TopRow(), list.BottomRow());
        if (!move) return false;
        at(2);
        if (move->row != list.Row()) list.Select(move->row, 1);
        if (move->topRow) list.SetTopRow(*move->topRow);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "TxtGoods_No_KeyDown", at);
    }
    return true;
}

bool frmGraduallyInputByGoods::FormKeyDown(int keyCode) {
    // Only Escape and Return are handled here; every other key goes on.
    if (keyCode != KeyCode::Escape && keyCode != KeyCode::Return) return false;
    Steps at;
    try {
        at(1);
        if (keyCode == KeyCode::Escape)
            Unload();
        else
            SelectGoods();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "Form_KeyDown", at);
    }
    return true;
}

bool frmGraduallyInputByGoods::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == txtGoodsNo_) {
        // After the box has taken the focus, so that its own selection does not win.
        QMetaObject::invokeMethod(
            this, [this] { txtGoodsNo_->setSelection(0, SelectedOnFocus); }, Qt::QueuedConnection);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const int keyCode = KeyCodeOf(key.key());
    // Escape and Return act for both controls; list navigation applies only to keys typed in the
    // box.
    if (FormKeyDown(keyCode)) return true;
    if (watched == txtGoodsNo_ && NavigateList(keyCode, ShiftStateOf(key.modifiers()))) return true;
    return QDialog::eventFilter(watched, event);
}

void frmGraduallyInputByGoods::keyPressEvent(QKeyEvent* event) {
    // Covers keys that reach the dialog itself instead of one of its filtered controls.
    if (FormKeyDown(KeyCodeOf(event->key()))) return event->accept();
    QDialog::keyPressEvent(event);
}

void frmGraduallyInputByGoods::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The search box takes the focus on every showing.
    txtGoodsNo_->setFocus(Qt::ActiveWindowFocusReason);
}

void frmGraduallyInputByGoods::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    resize_.Resize();
}

}  // namespace LumoBusiness63
