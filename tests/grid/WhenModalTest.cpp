// The helper that scripts wait with for a modal window: it acts once the window is up, and stops
// checking when the window never comes.
#include <gtest/gtest.h>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "LumoBusiness63/widgets/WhenModal.h"

using namespace LumoBusiness63;
using namespace std::chrono_literals;

namespace {

// The timers on the application that were not there before: another test's wait may end while
// this one runs, so a plain count would not do.
qsizetype NewTimers(const QList<QTimer*>& before) {
    qsizetype added = 0;
    for (QTimer* timer : qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (!before.contains(timer)) ++added;
    return added;
}

QList<QTimer*> Timers() {
    return qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
}

void DropDeleted() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(WhenModal, ActsOnTheModalWindowOnceItIsUp) {
    const QList<QTimer*> before = Timers();
    int acted = 0;
    WhenModal<QDialog>([&](QDialog& dialog) {
        ++acted;
        dialog.accept();
    });
    QDialog dialog;
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    DropDeleted();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(NewTimers(before), 0);
}

TEST(WhenModal, StopsCheckingWhenTheWindowNeverComes) {
    const QList<QTimer*> before = Timers();
    bool acted = false;
    WhenModal<QDialog>([&](QDialog&) { acted = true; }, 20ms);
    EXPECT_EQ(NewTimers(before), 1);
    for (int i = 0; i < 500 && NewTimers(before) != 0; ++i) {
        QTest::qWait(10);
        DropDeleted();
    }
    EXPECT_EQ(NewTimers(before), 0);
    QDialog late;
    late.setModal(true);
    late.show();
    QTest::qWait(50);
    EXPECT_FALSE(acted);
}

}  // namespace
