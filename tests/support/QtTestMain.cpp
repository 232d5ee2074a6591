// The main of every Qt test program: one QApplication on the offscreen platform for the whole
// run, made before any test, so widgets work without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

int main(int argc, char** argv)
{
#ifdef ZORVEL_QT_PLATFORM
    // A test program may ask for more of the offscreen platform (its screens, from a file).
    qputenv("QT_QPA_PLATFORM", ZORVEL_QT_PLATFORM);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName("Zorvel");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
