#include "Document/ScriptEntityStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// A JSON string literal with Qt's own escaping, so its reader takes every name back (lone surrogates too).
QByteArray jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Written by hand because QJsonObject sorts its members, and an entity is "name" first, then "kind".
QByteArray encode(const ScriptEntityStore::Cache& cache)
{
    QByteArray json = "{";
    for (auto document = cache.cbegin(); document != cache.cend(); ++document) {
        if (document != cache.cbegin())
            json += ',';
        json += jsonString(document.key()) + ":[";
        for (qsizetype index = 0; index < document->size(); ++index) {
            const ScriptEntity& entity = document->at(index);
            if (index > 0)
                json += ',';
            json += "{\"name\":" + jsonString(entity.name) + ",\"kind\":" + jsonString(rawValue(entity.kind)) + '}';
        }
        json += ']';
    }
    json += '}';
    return json;
}

std::optional<ScriptEntity> decodeEntity(const QJsonValue& value)
{
    const QJsonValue name = value.toObject().value(QLatin1String("name"));
    const QJsonValue kindValue = value.toObject().value(QLatin1String("kind"));
    if (!value.isObject() || !name.isString() || !kindValue.isString())
        return std::nullopt;
    const std::optional<ScriptEntityKind> kind = scriptEntityKindFromRawValue(kindValue.toString());
    if (!kind)
        return std::nullopt;
    return ScriptEntity{name.toString(), *kind};
}

// The cache, or none when any part of the data does not read as the stored form.
std::optional<ScriptEntityStore::Cache> decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    ScriptEntityStore::Cache cache;
    const QJsonObject object = document.object();
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        if (!member->isArray())
            return std::nullopt;
        QList<ScriptEntity> entities;
        for (const QJsonValue& element : member->toArray()) {
            const std::optional<ScriptEntity> entity = decodeEntity(element);
            if (!entity)
                return std::nullopt;
            entities.append(*entity);
        }
        cache.insert(member.key(), entities);
    }
    return cache;
}

}

ScriptEntityStore& ScriptEntityStore::shared()
{
    static ScriptEntityStore store([] {
        return std::make_unique<QSettings>(QStringLiteral("Norvelia"), QStringLiteral("Norvelia"));
    });
    return store;
}

ScriptEntityStore::ScriptEntityStore(SettingsProvider settingsProvider, QObject* parent)
    : QObject(parent)
    , settingsProvider(std::move(settingsProvider))
{
    const std::unique_ptr<QSettings> settings = this->settingsProvider();
    const QVariant stored = settings->value(defaultsKey);
    if (stored.typeId() == QMetaType::QByteArray)
        tags = decode(stored.toByteArray()).value_or(Cache{});
}

void ScriptEntityStore::tag(const QString& name, ScriptEntityKind kind, const QString& key)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    QList<ScriptEntity>& entities = tags[key];
    entities.removeIf([&](const ScriptEntity& entity) { return ScriptEntity::namesEqual(entity.name, trimmed); });
    entities.append(ScriptEntity{trimmed, kind});
    save();
}

void ScriptEntityStore::untag(const QString& name, const QString& key)
{
    const QString trimmed = name.trimmed();
    const auto entities = tags.find(key);
    if (trimmed.isEmpty() || entities == tags.end())
        return;
    const qsizetype removed = entities->removeIf(
        [&](const ScriptEntity& entity) { return ScriptEntity::namesEqual(entity.name, trimmed); });
    if (removed == 0)
        return;
    if (entities->isEmpty())
        tags.erase(entities);
    save();
}

void ScriptEntityStore::save()
{
    const std::unique_ptr<QSettings> settings = settingsProvider();
    settings->setValue(defaultsKey, encode(tags));
    settings->sync();
    emit didChange();
}
