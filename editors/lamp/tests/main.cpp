// Widget tests need one application object for the whole run. Test discovery runs the binary
// without the test environment, so the window system is chosen here as well.
#include "base/testsupport/scopedenv.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const testsupport::ScopedEnv platform("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        platform.set("offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
