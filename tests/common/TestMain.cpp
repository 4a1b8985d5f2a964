// The shared main of the test executables. Widget suites are built with NODI_TEST_GUI and get a
// QApplication (offscreen unless a display is asked for); headless suites get a QCoreApplication.
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdlib>
#include <cstring>

#ifdef NODI_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef NODI_TEST_GUI
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
