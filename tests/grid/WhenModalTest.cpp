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

qsizetype Timers() {
    return qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size();
}

void DropDeleted() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(WhenModal, ActsOnTheModalWindowOnceItIsUp) {
    const qsizetype before = Timers();
    int acted = 0;
    WhenModal<QDialog>([&](QDialog& dialog) {
        ++acted;
        dialog.accept();
    });
    QDialog dialog;
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    DropDeleted();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(Timers(), before);
}

TEST(WhenModal, StopsCheckingWhenTheWindowNeverComes) {
    const qsizetype before = Timers();
    bool acted = false;
    WhenModal<QDialog>([&](QDialog&) { acted = true; }, 20ms);
    EXPECT_EQ(Timers(), before + 1);
    for (int i = 0; i < 500 && Timers() != before; ++i) {
        QTest::qWait(10);
        DropDeleted();
    }
    EXPECT_EQ(Timers(), before);
    QDialog late;
    late.setModal(true);
    late.show();
    QTest::qWait(50);
    EXPECT_FALSE(acted);
}

}  // namespace
