// The maintenance tests show windows; they run offscreen unless a platform is chosen.
#include <gtest/gtest.h>

#include <QApplication>

#include "LumoBusiness63/data/FailureInjection.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LumoBusiness63::FailureInjection::Install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
