#pragma once

#include <QPointer>
#include <QWidget>

namespace LumoBusiness63 {

//! Keeps a resizable window's controls in place as the operator resizes it. Each control says in
//! its dynamic property "Tag" how it follows the window (compared without regard to case):
//! "FIX" stays, "ALL" follows the bottom-right corner, "TOP" the bottom edge, "LEFT" the right
//! edge, "HEIGHT" and "WIDTH" grow with the window; any other word or none stretches both ways.
//! A horizontal or vertical line not tagged "FIX" lengthens to the right, a progress bar follows
//! the bottom edge whatever its Tag. Controls inside a plain frame, group box or panel follow
//! the same rules. The window never gets smaller than it was when attached. Sizes are in twips.
//!     resize_.SetForm(this);                          // when the window loads
//!     void resizeEvent(QResizeEvent*) override { resize_.Resize(); }
class clsResize {
  public:
    //! Attaches the window: remembers its inner size as designed and as least, and centres it on
    //! the screen.
    void SetForm(QWidget* form);
    QWidget* Form() const { return form_; }

    //! Lays the controls out for the window's current size; nothing while it is minimised. Never
    //! fails: a control that cannot be placed is passed over.
    void Resize() noexcept;

  private:
    void Follow(QWidget* control, long dW, long dH) const;
    void FollowAll(QWidget* container, long dW, long dH) const;

    QPointer<QWidget> form_;
    long previousHeight_ = 0;
    long previousWidth_ = 0;
    long minimumHeight_ = 0;
    long minimumWidth_ = 0;
};

}  // namespace LumoBusiness63
