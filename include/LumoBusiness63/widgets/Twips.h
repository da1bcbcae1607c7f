#pragma once

#include <QVariant>
#include <QWidget>

namespace LumoBusiness63 {

//! Twips, the unit of every position and size the windows state: 1440 per logical inch, so
//! 15 per pixel at 96 dpi.
inline constexpr double TwipsPerInch = 1440.0;

//! Twips per pixel at a logical dpi (96 when the dpi is not positive).
double TwipsPerPixel(double logicalDpi);
//! Rounded to the nearest whole twip.
long PixelsToTwips(double pixels, double logicalDpi);
//! Rounded to the nearest whole pixel.
int TwipsToPixels(double twips, double logicalDpi);

//! The logical dpi of the screen that shows the widget (the primary screen when it shows none,
//! 96 without a screen).
double LogicalDpi(const QWidget* widget);
long PixelsToTwips(double pixels, const QWidget* widget);
int TwipsToPixels(double twips, const QWidget* widget);

//! One control of a window's design: name, Tag word (for clsResize) and place in twips.
template <class Control>
Control* PlaceInTwips(Control* control, const char* name, const char* tag, long left, long top,
                      long width, long height) {
    control->setObjectName(name);
    if (tag) control->setProperty("Tag", tag);
    control->setGeometry(TwipsToPixels(left, control), TwipsToPixels(top, control),
                         TwipsToPixels(width, control), TwipsToPixels(height, control));
    return control;
}

}  // namespace LumoBusiness63
