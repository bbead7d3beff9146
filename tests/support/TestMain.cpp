#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    TestEnvironment::isolateHome();
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvelia"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvelia"));
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(TestEnvironment::homePath()).removeRecursively();
    return result;
}
