#include "ScenarioSupport.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace LumoDemo {

void PressEnter(QWidget& target) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(&target, &key);
    }
}

std::string SaveScreenshot(QWidget& widget, const std::string& path) {
    // Pending events are handled first so that resizes and painting are done before the grab.
    QApplication::processEvents();
    return widget.grab().save(QString::fromStdString(path))
               ? ""
               : "the screenshot could not be written to " + path;
}

std::string SaveStacked(QWidget& top, QWidget& bottom, const std::string& path) {
    QApplication::processEvents();
    const QPixmap upper = top.grab(), lower = bottom.grab();
    // The canvas is as wide as the wider window and as tall as both; an 800×300 window over a
    // 600×200 one gives 800×500, with white to the right of the narrower one.
    QPixmap both(std::max(upper.width(), lower.width()), upper.height() + lower.height());
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, upper);
    painter.drawPixmap(0, upper.height(), lower);
    painter.end();
    return both.save(QString::fromStdString(path))
               ? ""
               : "the screenshot could not be written to " + path;
}

}  // namespace LumoDemo
