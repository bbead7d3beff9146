#include "TestEnvironment.h"

#ifdef NORVELIA_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QDir>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TestEnvironment::isolateHome();
    // Views are tested without a display, also when the test list is read at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"Norvelia"_s);
    QCoreApplication::setApplicationName(u"Norvelia"_s);
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(TestEnvironment::homePath()).removeRecursively();
    return result;
}
