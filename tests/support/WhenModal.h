#pragma once

#include <QApplication>
#include <QTimer>

namespace LumoTest {

//! Calls act once a modal window of type T is up (checked from the event loop every few ms).
template <class T, class Act>
void WhenModal(Act act) {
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

}  // namespace LumoTest
