#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace LumoDemo {

//! Calls act once a modal window of type T is up; checked from the event loop every few ms.
template <class T>
void WhenModal(std::function<void(T&)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*window);
        }
    });
    timer->start(5);
}

//! Presses and releases Enter on the widget, as a scanner ends a number.
void PressEnter(QWidget& target);

//! Saves a picture of the widget; returns an error text, or "".
std::string SaveScreenshot(QWidget& widget, const std::string& path);
//! Saves one picture of two windows, the second below the first; returns an error text, or "".
std::string SaveStacked(QWidget& top, QWidget& bottom, const std::string& path);

}  // namespace LumoDemo
