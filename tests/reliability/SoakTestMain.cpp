#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

// The soak test drives the QSerialPort adapter on the main thread; with an
// application object Qt has its event dispatcher there and stays quiet.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
