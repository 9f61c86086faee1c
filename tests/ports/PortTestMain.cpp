#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

// The port works without a QCoreApplication, but then Qt warns about socket
// notifiers each time a port opens on the main thread.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
