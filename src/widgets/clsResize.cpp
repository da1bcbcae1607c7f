/*
 * Keeps a form's controls following its size. SetForm records the form's inner size in twips as
 * both the baseline and the least size, and centres the form on its screen. Resize, called after
 * the form's size changes, first grows the form back to that least size. It then takes the change
 * in twips since the last call and hands it to FollowAll, which walks the direct child widgets and
 * the children of frames, group boxes and bare panels. For each control, Follow reads the "Tag"
 * property to choose which edges move. SetForm must come before Resize; with no form, Resize does
 * nothing.
 */
#include "LumoBusiness63/widgets/clsResize.h"

#include <QFrame>
#include <QGroupBox>
#include <QProgressBar>
#include <QScreen>

#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

// Corner moves both the left and top edges, BottomEdge moves only the top, and RightEdge moves
// only the left. Height and Width grow one side, Stretch grows both, and Nothing leaves the
// control where it is.
enum class Follows { Nothing, Corner, BottomEdge, RightEdge, Height, Width, Stretch };

// The match ignores case. Any other word, including an empty or missing Tag, gives Stretch, so an
// untagged control grows in both directions.
Follows FollowsOfTag(const QString& tag) {
    const QString word = tag.toUpper();
    if (word == "FIX") return Follows::Nothing;
    if (word == "ALL") return Follows::Corner;
    if (word == "TOP") return Follows::BottomEdge;
    if (word == "LEFT") return Follows::RightEdge;
    if (word == "HEIGHT") return Follows::Height;
    if (word == "WIDTH") return Follows::Width;
    return Follows::Stretch;
}

// Follow gives line frames only width changes and never moves them.
bool IsLine(const QWidget* control) {
    const auto* frame = qobject_cast<const QFrame*>(control);
    return frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
}

//! Frames, group boxes and bare panels hold controls of the window; other widgets' children are
//! their own parts (a grid's scroll bars, a combo box's editor).
bool HoldsControls(const QWidget* widget) {
    // The class names are compared exactly, so subclasses of QWidget or QFrame are not descended
    // into. Group boxes are matched by cast, so their subclasses are.
    const char* type = widget->metaObject()->className();
    return qstrcmp(type, "QWidget") == 0 || qstrcmp(type, "QFrame") == 0 ||
           qobject_cast<const QGroupBox*>(widget) != nullptr;
}

// Held in twips so that the offsets dW and dH add in the same unit.
struct TwipsRect {
    long left, top, width, height;
};

}  // namespace

void clsResize::SetForm(QWidget* form) {
    form_ = form;
    if (!form) return;
    // These are the baseline that the first Resize measures its change from.
    previousHeight_ = PixelsToTwips(form->height(), form);
    previousWidth_ = PixelsToTwips(form->width(), form);
    // The designed size is the least; it is kept as the inner size because a window that has
    // not been shown yet does not know its frame.
    minimumHeight_ = previousHeight_;
    minimumWidth_ = previousWidth_;
    // The inner area is centred on the screen's full geometry. With no screen, the form is not
    // moved.
    if (const QScreen* screen = form->screen()) {
        const QRect area = screen->geometry();
        form->move(area.left() + (area.width() - form->width()) / 2,
                   area.top() + (area.height() - form->height()) / 2);
    }
}

// Every exception is swallowed, so a resize handler never throws. A minimised form is skipped, so
// its small size is not taken as a shrink.
void clsResize::Resize() noexcept {
    try {
        if (!form_ || form_->isMinimized()) return;
        QWidget& form = *form_;
        const int leastHeight = TwipsToPixels(minimumHeight_, &form);
        const int leastWidth = TwipsToPixels(minimumWidth_, &form);
        // The form is held at its designed size before it is measured, so the change never goes
        // below it. For example, with a designed width of 6000 twips, a form dragged narrower goes
        // back to 6000 and dW is counted from 6000.
        if (form.height() < leastHeight) form.resize(form.width(), leastHeight);
        if (form.width() < leastWidth) form.resize(leastWidth, form.height());
        const long height = PixelsToTwips(form.height(), &form);
        const long width = PixelsToTwips(form.width(), &form);
        // For example, previous 6000 by 4000 and now 7500 by 4000 gives dW 1500 and dH 0.
        FollowAll(&form, width - previousWidth_, height - previousHeight_);
        // The baseline is stored only after the controls have moved, so the next change is counted
        // from the size just laid out.
        previousHeight_ = height;
        previousWidth_ = width;
    } catch (...) {
        // a window whose layout fails keeps its controls where they are
    }
}

void clsResize::FollowAll(QWidget* container, long dW, long dH) const {
    // With no change there is nothing to move, and the recursion stops here too.
    if (dW == 0 && dH == 0) return;
    for (QWidget* control : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Child windows, such as dialogs parented to the form, keep their own placement.
        if (control->isWindow()) continue;
        try {
            // A control that fails is skipped without stopping its siblings.
            Follow(control, dW, dH);
        } catch (...) {
            // the next control is taken
        }
        // Nested containers are given the form's change, not their own size change.
        if (HoldsControls(control)) FollowAll(control, dW, dH);
    }
}

void clsResize::Follow(QWidget* control, long dW, long dH) const {
    const QWidget* form = form_;
    const QRect g = control->geometry();
    TwipsRect r{PixelsToTwips(g.x(), form), PixelsToTwips(g.y(), form),
                PixelsToTwips(g.width(), form), PixelsToTwips(g.height(), form)};
    const Follows follows = FollowsOfTag(control->property("Tag").toString());
    // Lines only widen, unless they are tagged FIX. Progress bars always move down by dH, whatever
    // their Tag says.
    if (IsLine(control)) {
        if (follows != Follows::Nothing) r.width += dW;
    } else if (qobject_cast<const QProgressBar*>(control)) {
        r.top += dH;
    } else {
        switch (follows) {
            case Follows::Nothing:
                break;
            case Follows::Corner:
                r.top += dH, r.left += dW;
                break;
            case Follows::BottomEdge:
                r.top += dH;
                break;
            case Follows::RightEdge:
                r.left += dW;
                break;
            case Follows::Height:
                r.height += dH;
                break;
            case Follows::Width:
                r.width += dW;
                break;
            case Follows::Stretch:
                r.height += dH, r.width += dW;
                break;
        }
    }
    // Width and height are clamped at zero, so a shrink larger than the control leaves it empty
    // rather than negative.
    control->setGeometry(TwipsToPixels(r.left, form), TwipsToPixels(r.top, form),
                         std::max(0, TwipsToPixels(r.width, form)),
                         std::max(0, TwipsToPixels(r.height, form)));
}

}  // namespace LumoBusiness63
