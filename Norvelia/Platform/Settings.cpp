/*
 * Reads and writes typed values, each call through a QSettings of its own from open, which has the
 * file made private first. Getters check the stored type before converting, because QVariant's own
 * conversions would turn a mismatch into an empty or changed value. Setters sync before they
 * return, so the next call, with its new QSettings, finds the change.
 */
#include "Norvelia/Platform/Settings.h"

#include "Norvelia/Platform/PrivateSettingsFile.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

Settings Settings::inFile(const QString& filePath)
{
    Settings settings;
    settings.filePath = filePath;
    return settings;
}

std::unique_ptr<QSettings> Settings::open() const
{
    // An empty filePath, as the default constructor leaves it, selects the user's settings.
    // fileName() gives the path in both cases, so one prepare call covers them.
    std::unique_ptr<QSettings> settings = filePath.isEmpty()
        ? std::make_unique<QSettings>(u"Norvelia"_s, u"Norvelia"_s)
        : std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // Whoever holds the settings may write them.
    PrivateSettingsFile::prepare(settings->fileName());
    return settings;
}

std::optional<QVariantMap> Settings::stringDictionary(QAnyStringView key) const
{
    // The temporary QSettings lives until the end of this statement; the value is a copy and
    // outlasts it.
    const QVariant stored = open()->value(key);
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap dictionary = stored.toMap();
    // A single value of another type discards the whole dictionary, not just its entry.
    for (const QVariant& value : std::as_const(dictionary)) {
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
    }
    return dictionary;
}

void Settings::setStringDictionary(QAnyStringView key, const QVariantMap& dictionary) const
{
    const std::unique_ptr<QSettings> settings = open();
    settings->setValue(key, dictionary);
    settings->sync();
}

std::optional<QByteArray> Settings::data(QAnyStringView key) const
{
    // The INI form marks byte arrays as such, so they come back as QByteArray; plain text under
    // the key comes back as a string and is refused.
    const QVariant stored = open()->value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored.toByteArray();
}

void Settings::setData(QAnyStringView key, const QByteArray& data) const
{
    const std::unique_ptr<QSettings> settings = open();
    settings->setValue(key, data);
    settings->sync();
}

std::optional<QString> Settings::text(QAnyStringView key) const
{
    // A missing key gives an invalid QVariant, which fails the type check just as a wrong type
    // does.
    const QVariant stored = open()->value(key);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

void Settings::setText(QAnyStringView key, const QString& text) const
{
    const std::unique_ptr<QSettings> settings = open();
    settings->setValue(key, text);
    settings->sync();
}

bool Settings::flag(QAnyStringView key) const
{
    const QVariant stored = open()->value(key);
    // The INI form keeps a boolean as the text "true" or "false".
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // The comparison is exact: "True" and "1" read as false.
    return stored.typeId() == QMetaType::QString && stored.toString() == "true"_L1;
}

void Settings::setFlag(QAnyStringView key, bool isSet) const
{
    const std::unique_ptr<QSettings> settings = open();
    settings->setValue(key, isSet);
    settings->sync();
}

void Settings::remove(QAnyStringView key) const
{
    const std::unique_ptr<QSettings> settings = open();
    // QSettings also removes the keys below this one, so removing "a" takes "a/b" with it.
    settings->remove(key);
    settings->sync();
}

}
