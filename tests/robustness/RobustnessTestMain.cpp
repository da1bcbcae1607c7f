// The robustness tests drive windows (offscreen unless a platform is chosen) over connections
// whose drivers the failure injection wraps.
#include <gtest/gtest.h>

#include <QApplication>

#include "LumoBusiness63/data/FailureInjection.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    LumoBusiness63::FailureInjection::Install();
    return RUN_ALL_TESTS();
}
