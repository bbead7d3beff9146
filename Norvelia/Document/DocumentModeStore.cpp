#include "Norvelia/Document/DocumentModeStore.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace Norvelia {

DocumentModeStore::DocumentModeStore(Settings settings)
    : settings(std::move(settings))
{
}

std::optional<DocumentMode> DocumentModeStore::mode(const QString& filePath) const
{
    const std::lock_guard guard(lock);
    const QVariantMap modes = settings.stringDictionary(Settings::documentModesKey).value_or(QVariantMap());
    return documentModeFromRawValue(modes.value(standardizedPath(filePath)).toString());
}

void DocumentModeStore::setMode(DocumentMode mode, const QString& filePath)
{
    const std::lock_guard guard(lock);
    QVariantMap modes = settings.stringDictionary(Settings::documentModesKey).value_or(QVariantMap());
    modes.insert(standardizedPath(filePath), documentModeRawValue(mode));
    // One value for the whole dictionary: a path used as a settings key would be split into groups at "/".
    settings.setStringDictionary(Settings::documentModesKey, modes);
}

QString DocumentModeStore::standardizedPath(const QString& filePath)
{
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(filePath));
    // cleanPath keeps ".." that climbs above the root, where it names the root itself.
    while (path == "/.."_L1 || path.startsWith("/../"_L1))
        path.remove(0, 3);
    return path.isEmpty() ? u"/"_s : path;
}

}
