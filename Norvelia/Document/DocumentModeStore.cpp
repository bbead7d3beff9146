#include "Document/DocumentModeStore.h"

#include <QDir>
#include <QVariantMap>

namespace {

// The stored dictionary; anything but a dictionary of strings counts as empty.
QVariantMap storedModes(const QSettings& settings)
{
    const QVariant stored = settings.value(DocumentModeStore::key);
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    QVariantMap modes = stored.toMap();
    for (const QVariant& value : std::as_const(modes)) {
        if (value.typeId() != QMetaType::QString)
            return {};
    }
    return modes;
}

}

DocumentModeStore& DocumentModeStore::shared()
{
    static DocumentModeStore store([] {
        return std::make_unique<QSettings>(QStringLiteral("Norvelia"), QStringLiteral("Norvelia"));
    });
    return store;
}

DocumentModeStore::DocumentModeStore(SettingsProvider settingsProvider)
    : settingsProvider(std::move(settingsProvider))
{
}

std::optional<DocumentMode> DocumentModeStore::mode(const QString& filePath) const
{
    const std::unique_ptr<QSettings> settings = settingsProvider();
    return documentModeFromRawValue(storedModes(*settings).value(standardizedPath(filePath)).toString());
}

void DocumentModeStore::setMode(DocumentMode mode, const QString& filePath)
{
    const std::unique_ptr<QSettings> settings = settingsProvider();
    QVariantMap modes = storedModes(*settings);
    modes.insert(standardizedPath(filePath), rawValue(mode));
    // One value for the whole dictionary: a path used as a settings key would be split into groups at "/".
    settings->setValue(key, modes);
    settings->sync();
}

QString DocumentModeStore::standardizedPath(const QString& filePath)
{
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(filePath));
    // cleanPath keeps ".." that climbs above the root, where it names the root itself.
    while (path == QLatin1String("/..") || path.startsWith(QLatin1String("/../")))
        path.remove(0, 3);
    return path.isEmpty() ? QStringLiteral("/") : path;
}
