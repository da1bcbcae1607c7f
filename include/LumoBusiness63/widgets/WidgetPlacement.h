#pragma once

#include <QPointer>
#include <QWidget>

#include "LumoBusiness63/services/RecordWinPos.h"

namespace LumoBusiness63 {

//! A window as RecordWinPos sees it: its title as caption, its outer place and size in twips,
//! and its state (0 normal, 1 minimised, 2 maximised).
//!     WidgetPlacement placement(this);
//!     RecordWinPos position;
//!     position.SetFileName("QormRules.INI");
//!     position.SetForm(&placement);
//!     position.Load();
class WidgetPlacement : public WindowPlacement {
  public:
    explicit WidgetPlacement(QWidget* window) : window_(window) {}

    std::string Caption() const override;
    long Left() const override;
    long Top() const override;
    long Width() const override;
    long Height() const override;
    int State() const override;
    bool Minimised() const override;
    void SetLeft(long twips) override;
    void SetTop(long twips) override;
    void SetWidth(long twips) override;
    void SetHeight(long twips) override;
    void SetState(int state) override;

  private:
    QWidget& Window() const;
    QPointer<QWidget> window_;
};

}  // namespace LumoBusiness63
