#include "Kestrine/Diagnostics/PrivateFolder.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Kestrine::PrivateFolder {

QString location()
{
    // Without XDG_RUNTIME_DIR Qt would fall back to a folder in /tmp (and warn on stderr): use the cache instead.
    QString base;
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + u"/.cache"_s;
    return base + u"/Norvelia"_s;
}

}
