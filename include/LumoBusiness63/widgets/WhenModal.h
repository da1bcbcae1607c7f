#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>

namespace LumoBusiness63 {

//! Calls act once a modal window of type T is up, checked from the event loop every few ms. For
//! scripts that drive the windows (the tests, the demo host's scenarios). When no such window has
//! come within the limit, it stops checking and act is never called.
template <class T, class Act>
void WhenModal(Act act, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    auto* timer = new QTimer(qApp);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(timer, &QTimer::timeout, [timer, act, waited, limit]() mutable {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window && !waited.hasExpired(limit.count())) return;
        timer->stop();
        timer->deleteLater();
        if (window) act(*window);
    });
    timer->start(5);
}

}  // namespace LumoBusiness63
