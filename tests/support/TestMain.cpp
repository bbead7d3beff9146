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

int main(int argc, char** argv)
{
    TestEnvironment::isolateHome();
    TestApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvelia"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvelia"));
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(TestEnvironment::homePath()).removeRecursively();
    return result;
}
