/*
 * Converts between twips and pixels using a widget's screen DPI, falling back to the primary
 * screen and then to 96 dpi. The pixel side is rounded to the nearest whole value.
 */
#include "LumoBusiness63/widgets/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace LumoBusiness63 {

namespace {
constexpr double StandardDpi = 96.0;
}

double TwipsPerPixel(double logicalDpi) {
    // A DPI of zero or less is taken as 96.
    return TwipsPerInch / (logicalDpi > 0 ? logicalDpi : StandardDpi);
}

long PixelsToTwips(double pixels, double logicalDpi) {
    return std::lround(pixels * TwipsPerPixel(logicalDpi));
}

int TwipsToPixels(double twips, double logicalDpi) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel(logicalDpi)));
}

double LogicalDpi(const QWidget* widget) {
    // A widget without a screen falls back to the primary screen, and to 96 dpi when there is no
    // screen at all.
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : StandardDpi;
}

long PixelsToTwips(double pixels, const QWidget* widget) {
    return PixelsToTwips(pixels, LogicalDpi(widget));
}

int TwipsToPixels(double twips, const QWidget* widget) {
    return TwipsToPixels(twips, LogicalDpi(widget));
}

}  // namespace LumoBusiness63
