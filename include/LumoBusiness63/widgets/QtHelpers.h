#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <string>

#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

// Small helpers that the windows share for making their controls.

//! A UTF-8 text as Qt's text.
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

//! A control's place in its parent, in twips.
struct TwipsRect {
    long left;
    long top;
    long width;
    long height;
};

//! A button with a UTF-8 caption that Enter presses only where the window makes it the default:
//! the windows keep Enter for their scan box or grid.
inline QPushButton* NewButton(QWidget* parent, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setAutoDefault(false);
    return button;
}

//! The same, with its name and re-layout tag, placed in twips.
inline QPushButton* NewButton(QWidget* parent, const char* caption, const char* name,
                              const char* tag, TwipsRect at) {
    return PlaceInTwips(NewButton(parent, caption), name, tag, at.left, at.top, at.width,
                        at.height);
}

//! A label with a UTF-8 caption, its name and re-layout tag, placed in twips.
inline QLabel* NewLabel(QWidget* parent, const char* caption, const char* name, const char* tag,
                        TwipsRect at) {
    return PlaceInTwips(new QLabel(QString::fromUtf8(caption), parent), name, tag, at.left, at.top,
                        at.width, at.height);
}

}  // namespace LumoBusiness63
