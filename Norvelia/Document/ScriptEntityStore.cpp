/*
 * Holds the tagged names of all documents in one map and mirrors it to the settings as a single
 * JSON value. The constructor decodes the stored bytes, and every later change edits the map and
 * then passes through save, which encodes the whole map again. Decoding is all or nothing, so the
 * map never starts from half of the stored data.
 */
#include "Norvelia/Document/ScriptEntityStore.h"

#include "Kestrine/Foundation/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Written by hand because QJsonObject sorts its members, and an entity is "name" first, then "kind".
QByteArray encode(const ScriptEntityStore::Cache& cache)
{
    QByteArray json = "{";
    for (auto document = cache.cbegin(); document != cache.cend(); ++document) {
        if (document != cache.cbegin())
            json += ',';
        json += JsonText::string(document.key()) + ":[";
        for (qsizetype index = 0; index < document->size(); ++index) {
            const ScriptEntity& entity = document->at(index);
            if (index > 0)
                json += ',';
            // A document "doc:a" with one prop named "Li" comes out as
            // {"doc:a":[{"name":"Li","kind":"prop"}]}.
            json += "{\"name\":" + JsonText::string(entity.name) + ",\"kind\":" + JsonText::string(scriptEntityKindRawValue(entity.kind)) + '}';
        }
        json += ']';
    }
    json += '}';
    return json;
}

std::optional<ScriptEntity> decodeEntity(const QJsonValue& value)
{
    // Reading before the type check is harmless: toObject gives an empty object for any other
    // value, and its members are then undefined.
    const QJsonValue name = value.toObject().value("name"_L1);
    const QJsonValue kindValue = value.toObject().value("kind"_L1);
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
            // One unreadable entity, an unknown kind included, rejects the whole cache. Skipping
            // it would let the next save write the rest back without it.
            if (!entity)
                return std::nullopt;
            entities.append(*entity);
        }
        cache.insert(member.key(), entities);
    }
    return cache;
}

}

ScriptEntityStore::ScriptEntityStore(Settings settings, QObject* parent)
    : QObject(parent)
    , settings(std::move(settings))
{
    // The parameter `settings` was moved from above, so the member has to be named through `this`.
    // Unreadable data gives an empty cache, from which nothing is dropped, so it is not
    // overwritten here.
    if (const std::optional<QByteArray> stored = this->settings.data(Settings::entityTagsKey))
        tags = decode(*stored).value_or(Cache{});
    const qsizetype dropped =
        tags.removeIf([](Cache::iterator document) { return document.key().startsWith(untitledKeyPrefix); });
    if (dropped > 0)
        save();
}

void ScriptEntityStore::tag(const QString& name, ScriptEntityKind kind, const QString& key)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // Creates the entry when the key is new, which is why blank names are turned away first: they
    // would leave an empty list behind.
    QList<ScriptEntity>& entities = tags[key];
    // Removing before appending keeps a name unique: "Li" tagged as a prop and then as a character
    // ends up last, as a character only.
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
    // An entry without tags must not stay in the map. The erase ends the iterator's validity, so
    // it is not used after this.
    if (entities->isEmpty())
        tags.erase(entities);
    save();
}

void ScriptEntityStore::moveTags(const QString& fromKey, const QString& toKey)
{
    if (fromKey == toKey || !tags.contains(fromKey))
        return;
    // The lists are not merged: with A under `fromKey` and B under `toKey`, only A remains, under
    // `toKey`.
    tags.insert(toKey, tags.take(fromKey));
    save();
}

void ScriptEntityStore::removeTags(const QString& key)
{
    if (tags.remove(key) > 0)
        save();
}

void ScriptEntityStore::save()
{
    // Written before the signal, so a listener finds the settings and the cache in agreement.
    settings.setData(Settings::entityTagsKey, encode(tags));
    emit changed();
}

}
