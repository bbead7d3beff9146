#include "Document/ScriptEntityStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <vector>

namespace {

const QString scriptKey = QStringLiteral("file:/home/author/剧本/第一集.md");
const QString untitledKey = QStringLiteral("doc:未命名剧本");

// Composed and decomposed spellings of one name.
const QString composedName = QStringLiteral("Zoé");
const QString decomposedName = QStringLiteral("Zoe\u0301");

class ScriptEntityStoreTest : public testing::Test {
protected:
    ScriptEntityStore::SettingsProvider settingsProvider() const
    {
        return [path = settingsPath()] { return std::make_unique<QSettings>(path, QSettings::IniFormat); };
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("settings.ini")); }

    QVariant setting(const QString& key) const { return QSettings(settingsPath(), QSettings::IniFormat).value(key); }

    void writeSetting(const QString& key, const QVariant& value)
    {
        QSettings(settingsPath(), QSettings::IniFormat).setValue(key, value);
    }

    QVariant storedTags() const { return setting(ScriptEntityStore::defaultsKey); }

    QJsonObject storedObject() const { return QJsonDocument::fromJson(storedTags().toByteArray()).object(); }

    QTemporaryDir folder;
};

// Counts the store's didChange signals.
class DidChangeCounter {
public:
    explicit DidChangeCounter(ScriptEntityStore& store)
    {
        QObject::connect(&store, &ScriptEntityStore::didChange, &receiver, [this] { ++received; });
    }

    int count() const { return received; }

private:
    QObject receiver;
    int received = 0;
};

MATCHER_P2(IsEntity, name, kind, "")
{
    return arg.name == name && arg.kind == kind;
}

TEST(ScriptEntityKindTest, RawValuesAreTheCaseNamesAndMatchExactly)
{
    EXPECT_THAT(allScriptEntityKinds,
        testing::ElementsAre(ScriptEntityKind::character, ScriptEntityKind::prop, ScriptEntityKind::scene));
    const std::vector<std::pair<QString, std::optional<ScriptEntityKind>>> cases = {
        {QStringLiteral("character"), ScriptEntityKind::character},
        {QStringLiteral("prop"), ScriptEntityKind::prop},
        {QStringLiteral("scene"), ScriptEntityKind::scene},
        {QStringLiteral("Character"), std::nullopt},
        {QStringLiteral("props"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(scriptEntityKindFromRawValue(text), expected);
        if (expected) {
            EXPECT_EQ(rawValue(*expected), text);
        }
    }
}

TEST(ScriptEntityTest, NamesAreEqualUnderCanonicalEquivalence)
{
    const ScriptEntity composed{composedName, ScriptEntityKind::character};
    const ScriptEntity decomposed{decomposedName, ScriptEntityKind::character};
    ASSERT_NE(composedName, decomposedName);

    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    EXPECT_EQ((QSet<ScriptEntity>{composed, decomposed}.size()), 1);
    EXPECT_NE(composed, (ScriptEntity{composedName, ScriptEntityKind::prop}));
    EXPECT_NE(composed, (ScriptEntity{QStringLiteral("Zoe"), ScriptEntityKind::character}));
}

TEST_F(ScriptEntityStoreTest, TaggingTrimsTheNameAndKeepsTaggingOrder)
{
    ScriptEntityStore store(settingsProvider());
    const std::vector<QString> spellings = {
        QStringLiteral("  林默\n"),
        QStringLiteral("\t林默\r\n"),
        QStringLiteral("\u3000林默\u2028"),
        QStringLiteral("\u00a0林默 "),
    };
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        store.tag(spelling, ScriptEntityKind::character, scriptKey);
        EXPECT_THAT(store.cache().value(scriptKey),
            testing::ElementsAre(IsEntity(QStringLiteral("林默"), ScriptEntityKind::character)));
    }

    store.tag(QStringLiteral("旧怀表"), ScriptEntityKind::prop, scriptKey);
    store.tag(QStringLiteral("码头 仓库"), ScriptEntityKind::scene, scriptKey);
    EXPECT_THAT(store.cache().value(scriptKey),
        testing::ElementsAre(IsEntity(QStringLiteral("林默"), ScriptEntityKind::character),
            IsEntity(QStringLiteral("旧怀表"), ScriptEntityKind::prop),
            IsEntity(QStringLiteral("码头 仓库"), ScriptEntityKind::scene)));
}

TEST_F(ScriptEntityStoreTest, TaggingAgainReplacesTheEntryAndMovesItLast)
{
    ScriptEntityStore store(settingsProvider());
    store.tag(QStringLiteral("怀表"), ScriptEntityKind::prop, scriptKey);
    store.tag(QStringLiteral("林默"), ScriptEntityKind::character, scriptKey);
    store.tag(composedName, ScriptEntityKind::prop, scriptKey);
    store.tag(QStringLiteral("怀表"), ScriptEntityKind::character, scriptKey);
    store.tag(decomposedName, ScriptEntityKind::scene, scriptKey);

    const auto expected = testing::ElementsAre(IsEntity(QStringLiteral("林默"), ScriptEntityKind::character),
        IsEntity(QStringLiteral("怀表"), ScriptEntityKind::character),
        IsEntity(decomposedName, ScriptEntityKind::scene));
    EXPECT_THAT(store.cache().value(scriptKey), expected);
    // Other documents keep their own lists.
    store.tag(QStringLiteral("怀表"), ScriptEntityKind::scene, untitledKey);
    EXPECT_THAT(store.cache().value(scriptKey), expected);
    EXPECT_THAT(store.cache().value(untitledKey),
        testing::ElementsAre(IsEntity(QStringLiteral("怀表"), ScriptEntityKind::scene)));
}

TEST_F(ScriptEntityStoreTest, EverySavePostsDidChangeAndUntagSavesOnlyWhatItRemoved)
{
    ScriptEntityStore store(settingsProvider());
    DidChangeCounter didChange(store);

    store.tag(QStringLiteral("林默"), ScriptEntityKind::character, scriptKey);
    store.tag(QStringLiteral("林默"), ScriptEntityKind::character, scriptKey);
    store.tag(QStringLiteral("怀表"), ScriptEntityKind::prop, scriptKey);
    EXPECT_EQ(didChange.count(), 3);

    const QByteArray before = storedTags().toByteArray();
    struct Case {
        const char* name;
        QString text;
        QString key;
    };
    const std::vector<Case> nothingToRemove = {
        {"a name that is not tagged", QStringLiteral("沈舟"), scriptKey},
        {"a document without tags", QStringLiteral("林默"), untitledKey},
        {"white space only", QStringLiteral(" \n\u3000"), scriptKey},
        {"an empty name", QString(), scriptKey},
    };
    for (const Case& testCase : nothingToRemove) {
        SCOPED_TRACE(testCase.name);
        store.untag(testCase.text, testCase.key);
        EXPECT_EQ(didChange.count(), 3);
        EXPECT_EQ(store.cache().value(scriptKey).size(), 2);
        EXPECT_FALSE(store.cache().contains(untitledKey));
    }
    EXPECT_EQ(storedTags().toByteArray(), before);

    store.untag(QStringLiteral(" 林默\n"), scriptKey);
    EXPECT_EQ(didChange.count(), 4);
    EXPECT_THAT(store.cache().value(scriptKey),
        testing::ElementsAre(IsEntity(QStringLiteral("怀表"), ScriptEntityKind::prop)));
    EXPECT_EQ(storedObject().value(scriptKey).toArray().size(), 1);
}

TEST_F(ScriptEntityStoreTest, BlankNamesChangeNothing)
{
    ScriptEntityStore store(settingsProvider());
    DidChangeCounter didChange(store);

    for (const QString& blank : {QString(), QStringLiteral(" "), QStringLiteral("\n\t\u3000\u2029")}) {
        store.tag(blank, ScriptEntityKind::character, scriptKey);
        store.untag(blank, scriptKey);
    }

    EXPECT_EQ(didChange.count(), 0);
    EXPECT_TRUE(store.cache().isEmpty());
    EXPECT_FALSE(storedTags().isValid());
}

TEST_F(ScriptEntityStoreTest, UntaggingTheLastTagRemovesTheDocumentMember)
{
    ScriptEntityStore store(settingsProvider());
    store.tag(composedName, ScriptEntityKind::character, scriptKey);
    store.tag(QStringLiteral("怀表"), ScriptEntityKind::prop, untitledKey);

    store.untag(decomposedName, scriptKey);

    EXPECT_FALSE(store.cache().contains(scriptKey));
    EXPECT_EQ(storedObject().keys(), QStringList{untitledKey});

    store.untag(QStringLiteral("怀表"), untitledKey);
    EXPECT_TRUE(store.cache().isEmpty());
    EXPECT_EQ(storedTags().toByteArray(), QByteArray("{}"));
}

TEST_F(ScriptEntityStoreTest, WritesCompactJsonWithNameBeforeKindAsOneValue)
{
    ScriptEntityStore store(settingsProvider());
    store.tag(QStringLiteral("林默"), ScriptEntityKind::character, scriptKey);
    store.tag(QStringLiteral("旧怀表"), ScriptEntityKind::prop, scriptKey);

    ASSERT_EQ(storedTags().typeId(), QMetaType::QByteArray);
    EXPECT_EQ(QString::fromUtf8(storedTags().toByteArray()),
        QStringLiteral("{\"file:/home/author/剧本/第一集.md\":[{\"name\":\"林默\",\"kind\":\"character\"},"
                       "{\"name\":\"旧怀表\",\"kind\":\"prop\"}]}"));
    // The document keys hold "/", which must not turn into settings groups.
    EXPECT_EQ(QSettings(settingsPath(), QSettings::IniFormat).allKeys(), QStringList{ScriptEntityStore::defaultsKey});
}

TEST_F(ScriptEntityStoreTest, TagsSurviveAFreshStoreOnTheSameSettingsFile)
{
    const std::vector<QString> names = {
        QStringLiteral("林默"),
        QStringLiteral("他说\"走\""),
        QStringLiteral("反斜杠\\和/斜杠"),
        QStringLiteral("两行\n之间\t制表"),
        QStringLiteral("控制\u0001字符"),
        QStringLiteral("表情😀"),
        decomposedName,
        QStringLiteral("半个") + QChar(0xd800) + QStringLiteral("代理"),
    };
    {
        ScriptEntityStore before(settingsProvider());
        for (const QString& name : names)
            before.tag(name, ScriptEntityKind::prop, scriptKey);
        before.tag(QStringLiteral("码头"), ScriptEntityKind::scene, untitledKey);
    }

    const ScriptEntityStore after(settingsProvider());
    ASSERT_EQ(after.cache().value(scriptKey).size(), qsizetype(names.size()));
    for (size_t index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(after.cache().value(scriptKey).at(index).name, names[index]);
        EXPECT_EQ(after.cache().value(scriptKey).at(index).kind, ScriptEntityKind::prop);
    }
    EXPECT_THAT(after.cache().value(untitledKey),
        testing::ElementsAre(IsEntity(QStringLiteral("码头"), ScriptEntityKind::scene)));
}

TEST_F(ScriptEntityStoreTest, ReadsEscapedSlashesAndIgnoresUnknownMembers)
{
    writeSetting(ScriptEntityStore::defaultsKey,
        QByteArray(R"({"file:\/home\/a.md":[{"kind":"scene","name":"码头","note":1}],"doc:untitled":[]})"));

    const ScriptEntityStore store(settingsProvider());

    EXPECT_THAT(store.cache().value(QStringLiteral("file:/home/a.md")),
        testing::ElementsAre(IsEntity(QStringLiteral("码头"), ScriptEntityKind::scene)));
}

TEST_F(ScriptEntityStoreTest, UnreadableStoredSettingsFallBackToDefaultsWithoutLosingOtherEntries)
{
    struct Case {
        const char* name;
        QVariant stored;
    };
    const std::vector<Case> cases = {
        {"malformed JSON", QByteArray(R"({"file:/a.md":[{"name":"林默","kind":"character"})")},
        {"a kind that is not one of the three", QByteArray(R"({"file:/a.md":[{"name":"林默","kind":"character"},)"
                                                           R"({"name":"怀表","kind":"Prop"}]})")},
        {"a missing kind", QByteArray(R"({"file:/a.md":[{"name":"林默"}]})")},
        {"a missing name", QByteArray(R"({"file:/a.md":[{"kind":"prop"}]})")},
        {"a name that is not a string", QByteArray(R"({"file:/a.md":[{"name":7,"kind":"prop"}]})")},
        {"an entity that is not an object", QByteArray(R"({"file:/a.md":["林默"]})")},
        {"a document value that is not an array", QByteArray(R"({"file:/a.md":{"name":"林默","kind":"prop"}})")},
        {"a top level that is not an object", QByteArray(R"([{"name":"林默","kind":"prop"}])")},
        {"a string instead of data", QStringLiteral(R"({"file:/a.md":[]})")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QFile::remove(settingsPath());
        writeSetting(ScriptEntityStore::defaultsKey, testCase.stored);
        writeSetting(QStringLiteral("Norvelia.FontScale"), 1.2);
        writeSetting(QStringLiteral("Norvelia/Nested"), QStringLiteral("kept"));

        ScriptEntityStore store(settingsProvider());
        EXPECT_TRUE(store.cache().isEmpty());
        // Nothing is written until the next save.
        store.untag(QStringLiteral("林默"), QStringLiteral("file:/a.md"));
        EXPECT_EQ(storedTags(), testCase.stored);

        store.tag(QStringLiteral("沈舟"), ScriptEntityKind::character, QStringLiteral("file:/b.md"));
        EXPECT_EQ(storedTags().toByteArray(), QByteArray(R"({"file:/b.md":[{"name":"沈舟","kind":"character"}]})"));
        EXPECT_EQ(setting(QStringLiteral("Norvelia.FontScale")).toDouble(), 1.2);
        EXPECT_EQ(setting(QStringLiteral("Norvelia/Nested")).toString(), QStringLiteral("kept"));
    }
}

TEST(ScriptEntityStoreSharedTest, TheSharedStoreUsesTheStandardSettings)
{
    ScriptEntityStore& store = ScriptEntityStore::shared();
    EXPECT_EQ(&store, &ScriptEntityStore::shared());

    store.tag(QStringLiteral("林默"), ScriptEntityKind::character, scriptKey);

    const QSettings standard(QStringLiteral("Norvelia"), QStringLiteral("Norvelia"));
    const QJsonObject stored =
        QJsonDocument::fromJson(standard.value(ScriptEntityStore::defaultsKey).toByteArray()).object();
    EXPECT_EQ(stored.value(scriptKey).toArray().at(0).toObject().value(QStringLiteral("name")).toString(),
        QStringLiteral("林默"));
}

}
