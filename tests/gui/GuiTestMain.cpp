#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

// The window tests run headless. ctest sets QT_QPA_PLATFORM=offscreen; the
// test discovery at build time runs this program too, without that setting.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
