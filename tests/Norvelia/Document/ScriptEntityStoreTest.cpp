/*
 * Pins down how tagged names of characters, props and scenes are kept per document key, both in
 * memory and as one JSON value in the settings. The fixture gives each of its tests a temporary
 * ini file, which the stores and the raw helpers all open, so one store's save can be read by the
 * helpers or by a second store. Most tests change tags through the store and then compare its
 * cache, the stored bytes and the number of changed signals. Tests of loading go the other way:
 * the raw value has to be written before the store is built. The last test leaves the fixture and
 * uses the program's standard settings.
 */
#include "Norvelia/Document/ScriptEntityStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// The prefix of a key decides how long its tags live: those under "file:" are there for a later
// store, while those under "doc:" are dropped when the next store loads.
const QString scriptKey = u"file:/home/author/剧本/第一集.md"_s;
const QString untitledKey = u"doc:未命名剧本"_s;

// Composed and decomposed spellings of one name.
const QString composedName = u"Zoé"_s;
// Writes the accent as e followed by U+0301, so the two spellings differ unit by unit: this one
// has four UTF-16 units, the composed one three.
const QString decomposedName = u"Zoe\u0301"_s;

class ScriptEntityStoreTest : public testing::Test {
protected:
    // Each call points at the same ini file, so a second store built in a test loads what the
    // first one saved.
    Settings settingsFile() const { return Settings::inFile(settingsPath()); }

    QString settingsPath() const { return folder.filePath(u"settings.ini"_s); }

    // Reads through a QSettings of its own, so a check on it tests what the store handed to the
    // settings and not what its cache holds. A key that was not written gives an invalid QVariant.
    QVariant setting(const QString& key) const { return QSettings(settingsPath(), QSettings::IniFormat).value(key); }

    void writeSetting(const QString& key, const QVariant& value)
    {
        // The temporary QSettings is destroyed at the end of the statement and writes pending
        // changes out then, so the value is in place before the caller builds a store.
        QSettings(settingsPath(), QSettings::IniFormat).setValue(key, value);
    }

    QVariant storedTags() const { return setting(Settings::entityTagsKey); }

    // Missing or malformed bytes parse to a null document and from there to an empty object, so a
    // wrong value fails the comparison in the test instead of stopping it.
    QJsonObject storedObject() const { return QJsonDocument::fromJson(storedTags().toByteArray()).object(); }

    // Deleted with its contents when the fixture goes. googletest builds a new fixture for each
    // test, so no tags pass from one test to the next.
    QTemporaryDir folder;
};

// Counts the store's changed signals.
class ChangeCounter {
public:
    // Signals sent before construction are not counted, so its place in a test matters: after the
    // setup tags, the count covers just the calls under test.
    explicit ChangeCounter(ScriptEntityStore& store)
    {
        QObject::connect(&store, &ScriptEntityStore::changed, &receiver, [this] { ++received; });
    }

    int count() const { return received; }

private:
    // Context object of the connection. It is destroyed with the counter and takes the connection
    // along, so a store that outlives the counter cannot call the lambda with a dangling pointer.
    QObject receiver;
    int received = 0;
};

// Compares the name unit by unit, more strictly than ScriptEntity's own equality, which takes
// canonically equivalent spellings as one. This lets a test tell which spelling the store kept.
MATCHER_P2(IsEntity, name, kind, "")
{
    return arg.name == name && arg.kind == kind;
}

// These strings are what the stored JSON holds as the kind, so changing one would make tags saved
// earlier unreadable. The match is whole and case-sensitive: "Character" and "props" give no kind.
TEST(ScriptEntityKindTest, RawValuesAreTheCaseNamesAndMatchExactly)
{
    EXPECT_THAT(allScriptEntityKinds,
        testing::ElementsAre(ScriptEntityKind::character, ScriptEntityKind::prop, ScriptEntityKind::scene));
    const std::vector<std::pair<QString, std::optional<ScriptEntityKind>>> cases = {
        {u"character"_s, ScriptEntityKind::character},
        {u"prop"_s, ScriptEntityKind::prop},
        {u"scene"_s, ScriptEntityKind::scene},
        {u"Character"_s, std::nullopt},
        {u"props"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(scriptEntityKindFromRawValue(text), expected);
        // The way back to text exists only for rows that name a kind; an empty optional must not
        // be dereferenced.
        if (expected) {
            EXPECT_EQ(scriptEntityKindRawValue(*expected), text);
        }
    }
}

TEST(ScriptEntityTest, NamesAreEqualUnderCanonicalEquivalence)
{
    const ScriptEntity composed{composedName, ScriptEntityKind::character};
    const ScriptEntity decomposed{decomposedName, ScriptEntityKind::character};
    ASSERT_NE(composedName, decomposedName);

    EXPECT_EQ(composed, decomposed);
    // Equal entities have to hash alike, or a QSet could hold both spellings side by side.
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    EXPECT_EQ((QSet<ScriptEntity>{composed, decomposed}.size()), 1);
    EXPECT_NE(composed, (ScriptEntity{composedName, ScriptEntityKind::prop}));
    // Equality folds two spellings of an accent, not the accent itself: "Zoe" stays another name.
    EXPECT_NE(composed, (ScriptEntity{u"Zoe"_s, ScriptEntityKind::character}));
}

TEST_F(ScriptEntityStoreTest, TaggingTrimsTheNameAndKeepsTaggingOrder)
{
    ScriptEntityStore store(settingsFile());
    // The ends carry ASCII blanks and line breaks as well as U+3000, U+2028 and U+00A0, so
    // trimming that knew only ASCII white space would fail here.
    const std::vector<QString> spellings = {
        u"  林默\n"_s,
        u"\t林默\r\n"_s,
        u"\u3000林默\u2028"_s,
        u"\u00a0林默 "_s,
    };
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        store.tag(spelling, ScriptEntityKind::character, scriptKey);
        // Still one entry after every pass, because each spelling trims to the same name and
        // replaces the tag made by the pass before.
        EXPECT_THAT(store.cache().value(scriptKey),
            testing::ElementsAre(IsEntity(u"林默"_s, ScriptEntityKind::character)));
    }

    store.tag(u"旧怀表"_s, ScriptEntityKind::prop, scriptKey);
    // The space inside the name has to stay, since trimming touches only the ends.
    store.tag(u"码头 仓库"_s, ScriptEntityKind::scene, scriptKey);
    EXPECT_THAT(store.cache().value(scriptKey),
        testing::ElementsAre(IsEntity(u"林默"_s, ScriptEntityKind::character),
            IsEntity(u"旧怀表"_s, ScriptEntityKind::prop),
            IsEntity(u"码头 仓库"_s, ScriptEntityKind::scene)));
}

TEST_F(ScriptEntityStoreTest, TaggingAgainReplacesTheEntryAndMovesItLast)
{
    ScriptEntityStore store(settingsFile());
    store.tag(u"怀表"_s, ScriptEntityKind::prop, scriptKey);
    store.tag(u"林默"_s, ScriptEntityKind::character, scriptKey);
    store.tag(composedName, ScriptEntityKind::prop, scriptKey);
    store.tag(u"怀表"_s, ScriptEntityKind::character, scriptKey);
    // Replacing goes by name, whatever the kind. After three tags the list is 怀表, 林默, Zoé. Tagging
    // 怀表 again takes it out and appends it: 林默, Zoé, 怀表. The decomposed spelling then displaces
    // the composed one and goes last, as a scene and in its new spelling.
    store.tag(decomposedName, ScriptEntityKind::scene, scriptKey);

    const auto expected = testing::ElementsAre(IsEntity(u"林默"_s, ScriptEntityKind::character),
        IsEntity(u"怀表"_s, ScriptEntityKind::character),
        IsEntity(decomposedName, ScriptEntityKind::scene));
    EXPECT_THAT(store.cache().value(scriptKey), expected);
    // Other documents keep their own lists.
    store.tag(u"怀表"_s, ScriptEntityKind::scene, untitledKey);
    EXPECT_THAT(store.cache().value(scriptKey), expected);
    EXPECT_THAT(store.cache().value(untitledKey),
        testing::ElementsAre(IsEntity(u"怀表"_s, ScriptEntityKind::scene)));
}

TEST_F(ScriptEntityStoreTest, EverySavePostsDidChangeAndUntagSavesOnlyWhatItRemoved)
{
    ScriptEntityStore store(settingsFile());
    ChangeCounter changes(store);

    store.tag(u"林默"_s, ScriptEntityKind::character, scriptKey);
    // Tagging the same name with the same kind again still saves and signals, so three calls give
    // three signals but only two entries.
    store.tag(u"林默"_s, ScriptEntityKind::character, scriptKey);
    store.tag(u"怀表"_s, ScriptEntityKind::prop, scriptKey);
    EXPECT_EQ(changes.count(), 3);

    // Kept as raw bytes, so that a needless save with other formatting or order would show up too,
    // not just a change of the tags.
    const QByteArray before = storedTags().toByteArray();
    struct Case {
        const char* name;
        QString text;
        QString key;
    };
    const std::vector<Case> nothingToRemove = {
        {"a name that is not tagged", u"沈舟"_s, scriptKey},
        {"a document without tags", u"林默"_s, untitledKey},
        {"white space only", u" \n\u3000"_s, scriptKey},
        {"an empty name", QString(), scriptKey},
    };
    for (const Case& testCase : nothingToRemove) {
        SCOPED_TRACE(testCase.name);
        store.untag(testCase.text, testCase.key);
        EXPECT_EQ(changes.count(), 3);
        EXPECT_EQ(store.cache().value(scriptKey).size(), 2);
        EXPECT_FALSE(store.cache().contains(untitledKey));
    }
    EXPECT_EQ(storedTags().toByteArray(), before);

    // The name is trimmed before the search, as in tag, so the padded spelling finds the stored
    // one.
    store.untag(u" 林默\n"_s, scriptKey);
    EXPECT_EQ(changes.count(), 4);
    EXPECT_THAT(store.cache().value(scriptKey),
        testing::ElementsAre(IsEntity(u"怀表"_s, ScriptEntityKind::prop)));
    EXPECT_EQ(storedObject().value(scriptKey).toArray().size(), 1);
}

TEST_F(ScriptEntityStoreTest, BlankNamesChangeNothing)
{
    ScriptEntityStore store(settingsFile());
    ChangeCounter changes(store);

    for (const QString& blank : {QString(), u" "_s, u"\n\t\u3000\u2029"_s}) {
        store.tag(blank, ScriptEntityKind::character, scriptKey);
        store.untag(blank, scriptKey);
    }

    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(store.cache().isEmpty());
    // A blank name ends the call before anything is saved. The setting is therefore missing
    // altogether, not present as an empty object.
    EXPECT_FALSE(storedTags().isValid());
}

TEST_F(ScriptEntityStoreTest, UntaggingTheLastTagRemovesTheDocumentMember)
{
    ScriptEntityStore store(settingsFile());
    store.tag(composedName, ScriptEntityKind::character, scriptKey);
    store.tag(u"怀表"_s, ScriptEntityKind::prop, untitledKey);

    // Tagged in the composed spelling and removed by the decomposed one: the search uses canonical
    // equivalence too.
    store.untag(decomposedName, scriptKey);

    EXPECT_FALSE(store.cache().contains(scriptKey));
    // A list that runs empty takes its key with it, so no empty array is left behind in the JSON.
    EXPECT_EQ(storedObject().keys(), QStringList{untitledKey});

    store.untag(u"怀表"_s, untitledKey);
    EXPECT_TRUE(store.cache().isEmpty());
    // Once a store has saved, the setting stays, holding an empty object when the last document is
    // gone.
    EXPECT_EQ(storedTags().toByteArray(), QByteArray("{}"));
}

TEST_F(ScriptEntityStoreTest, WritesCompactJsonWithNameBeforeKindAsOneValue)
{
    ScriptEntityStore store(settingsFile());
    store.tag(u"林默"_s, ScriptEntityKind::character, scriptKey);
    store.tag(u"旧怀表"_s, ScriptEntityKind::prop, scriptKey);

    // The type counts when loading: the same JSON stored as a string is treated as unreadable, so
    // the store has to write bytes.
    ASSERT_EQ(storedTags().typeId(), QMetaType::QByteArray);
    // Compared as text because a parsed QJsonObject sorts its keys and would hide the order;
    // sorted, "kind" would come before "name". The text also fixes that slashes are written
    // without a backslash.
    EXPECT_EQ(QString::fromUtf8(storedTags().toByteArray()),
        u"{\"file:/home/author/剧本/第一集.md\":[{\"name\":\"林默\",\"kind\":\"character\"},"
                       "{\"name\":\"旧怀表\",\"kind\":\"prop\"}]}"_s);
    // The document keys hold "/", which must not turn into settings groups.
    EXPECT_EQ(QSettings(settingsPath(), QSettings::IniFormat).allKeys(), QStringList{Settings::entityTagsKey});
}

TEST_F(ScriptEntityStoreTest, TagsSurviveAFreshStoreOnTheSameSettingsFile)
{
    // Each name strains the trip through JSON, bytes and the ini file in its own way: quotes,
    // backslashes, line breaks, a control character, a surrogate pair, a leading U+FEFF. The lone
    // high surrogate 0xd800 has no valid UTF-8 form, so it comes back only if it is stored some
    // other way, such as an escape. The decomposed name would expose any normalising on the way.
    const std::vector<QString> names = {
        u"林默"_s,
        u"他说\"走\""_s,
        u"反斜杠\\和/斜杠"_s,
        u"两行\n之间\t制表"_s,
        u"控制\u0001字符"_s,
        u"表情😀"_s,
        decomposedName,
        u"半个"_s + QChar(0xd800) + u"代理"_s,
        u"\uFEFF开头的零宽字符"_s,
    };
    {
        // The inner scope destroys this store before the second one loads, so the tags can only
        // come from the settings.
        ScriptEntityStore before(settingsFile());
        for (const QString& name : names)
            before.tag(name, ScriptEntityKind::prop, scriptKey);
        before.tag(u"码头"_s, ScriptEntityKind::scene, untitledKey);
    }

    const ScriptEntityStore after(settingsFile());
    ASSERT_EQ(after.cache().value(scriptKey).size(), qsizetype(names.size()));
    for (size_t index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(index);
        // Compares by index and by exact QString equality, so both the tagging order and each
        // name's spelling must survive.
        EXPECT_EQ(after.cache().value(scriptKey).at(index).name, names[index]);
        EXPECT_EQ(after.cache().value(scriptKey).at(index).kind, ScriptEntityKind::prop);
    }
    // Untitled documents never outlive a run.
    EXPECT_FALSE(after.cache().contains(untitledKey));
}

TEST_F(ScriptEntityStoreTest, AFreshStoreDropsTheTagsLeftByUntitledDocumentsOfAnEarlierRun)
{
    // Three of the four keys begin with "doc:", one of them with an empty list. The key
    // "doc:file:/home/b.md" contains "file:" further in and must still go, so the decision rests
    // on the start of the key.
    writeSetting(Settings::entityTagsKey,
        QByteArray(R"({"doc:未命名":[{"name":"铜镜","kind":"prop"}],"file:\/home\/a.md":[{"name":"码头","kind":"scene"}],)"
                   R"("doc:untitled":[],"doc:file:\/home\/b.md":[{"name":"林默","kind":"character"}]})"));

    ScriptEntityStore store(settingsFile());

    EXPECT_EQ(store.cache().keys(), QStringList {u"file:/home/a.md"_s});
    EXPECT_THAT(store.cache().value(u"file:/home/a.md"_s),
        testing::ElementsAre(IsEntity(u"码头"_s, ScriptEntityKind::scene)));
    // Building the store is enough to write the reduced set back; no tag or untag call is needed
    // first.
    EXPECT_EQ(storedObject().keys(), QStringList {u"file:/home/a.md"_s});
}

TEST_F(ScriptEntityStoreTest, AStoreWithoutUntitledTagsLeavesTheStoredDataAsItWas)
{
    // The escaped slashes make a needless save visible: the store writes plain slashes, so
    // rewriting even the same tags would change these bytes.
    const QByteArray stored = R"({"file:\/home\/a.md":[{"name":"码头","kind":"scene"}]})";
    writeSetting(Settings::entityTagsKey, stored);

    const ScriptEntityStore store(settingsFile());

    EXPECT_EQ(storedTags().toByteArray(), stored);
}

// A document given a file or another name takes its tags along: they replace whatever the new key had,
// and the old key has none.
TEST_F(ScriptEntityStoreTest, MovingTagsHandsTheWholeListToTheNewKey)
{
    const QString savedKey = u"file:/home/author/新剧本.md"_s;
    ScriptEntityStore store(settingsFile());
    ChangeCounter changes(store);
    store.tag(u"铜镜"_s, ScriptEntityKind::prop, untitledKey);
    store.tag(u"林默"_s, ScriptEntityKind::character, untitledKey);
    store.tag(u"码头"_s, ScriptEntityKind::scene, savedKey);

    store.moveTags(untitledKey, savedKey);

    // Three tags and one move make four signals, although the move changes two keys. 码头, tagged
    // earlier under the target key, is gone because the lists are not merged.
    EXPECT_EQ(changes.count(), 4);
    EXPECT_THAT(store.cache().value(savedKey),
        testing::ElementsAre(IsEntity(u"铜镜"_s, ScriptEntityKind::prop),
            IsEntity(u"林默"_s, ScriptEntityKind::character)));
    EXPECT_EQ(storedObject().keys(), QStringList {savedKey});

    // A move between two file keys works the same way, and both tags arrive.
    store.moveTags(savedKey, scriptKey);
    EXPECT_EQ(store.cache().keys(), QStringList {scriptKey});
    EXPECT_EQ(storedObject().value(scriptKey).toArray().size(), 2);
}

TEST_F(ScriptEntityStoreTest, MovingOrRemovingWhatHasNoTagsChangesNothing)
{
    ScriptEntityStore store(settingsFile());
    store.tag(u"铜镜"_s, ScriptEntityKind::prop, scriptKey);
    ChangeCounter changes(store);
    const QByteArray before = storedTags().toByteArray();

    // A source without tags must leave the target's list alone, although a move otherwise replaces
    // it. Moving a key onto itself must not lose the list either, as inserting under the new key
    // and then erasing the old one would.
    store.moveTags(untitledKey, scriptKey);
    store.moveTags(scriptKey, scriptKey);
    store.removeTags(untitledKey);

    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(storedTags().toByteArray(), before);
    EXPECT_THAT(store.cache().value(scriptKey), testing::ElementsAre(IsEntity(u"铜镜"_s, ScriptEntityKind::prop)));
}

TEST_F(ScriptEntityStoreTest, RemovingTagsForgetsTheDocumentAndSaves)
{
    ScriptEntityStore store(settingsFile());
    store.tag(u"铜镜"_s, ScriptEntityKind::prop, untitledKey);
    store.tag(u"码头"_s, ScriptEntityKind::scene, scriptKey);
    // Created after the two tags, so the single signal expected below belongs to the removal.
    ChangeCounter changes(store);

    store.removeTags(untitledKey);

    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(store.cache().keys(), QStringList {scriptKey});
    EXPECT_EQ(storedObject().keys(), QStringList {scriptKey});
}

TEST_F(ScriptEntityStoreTest, ReadsEscapedSlashesAndIgnoresUnknownMembers)
{
    // The members stand in the other order here and an extra one follows, so reading has to go by
    // member name and skip what it does not know.
    writeSetting(Settings::entityTagsKey,
        QByteArray(R"({"file:\/home\/a.md":[{"kind":"scene","name":"码头","note":1}],"doc:untitled":[]})"));

    const ScriptEntityStore store(settingsFile());

    EXPECT_THAT(store.cache().value(u"file:/home/a.md"_s),
        testing::ElementsAre(IsEntity(u"码头"_s, ScriptEntityKind::scene)));
}

TEST_F(ScriptEntityStoreTest, UnreadableStoredSettingsFallBackToDefaultsWithoutLosingOtherEntries)
{
    struct Case {
        const char* name;
        QVariant stored;
    };
    // One bad entity discards the whole value: in the second case 林默 is valid, yet the cache must
    // come out empty. The last case holds well-formed JSON and fails only because it is stored as
    // a string.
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
        {"a string instead of data", uR"({"file:/a.md":[]})"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case starts without a settings file, so no entry from the case before can satisfy
        // the checks below.
        QFile::remove(settingsPath());
        writeSetting(Settings::entityTagsKey, testCase.stored);
        // Two neighbouring entries, the second inside a settings group because of its slash, show
        // that a save touches only the store's own key.
        writeSetting(u"Norvelia.FontScale"_s, 1.2);
        writeSetting(u"Norvelia/Nested"_s, u"kept"_s);

        ScriptEntityStore store(settingsFile());
        EXPECT_TRUE(store.cache().isEmpty());
        // Nothing is written until the next save.
        store.untag(u"林默"_s, u"file:/a.md"_s);
        EXPECT_EQ(storedTags(), testCase.stored);

        // The first real save replaces the unreadable value as a whole; nothing from the old JSON
        // is merged in, so only the new document is left.
        store.tag(u"沈舟"_s, ScriptEntityKind::character, u"file:/b.md"_s);
        EXPECT_EQ(storedTags().toByteArray(), QByteArray(R"({"file:/b.md":[{"name":"沈舟","kind":"character"}]})"));
        EXPECT_EQ(setting(u"Norvelia.FontScale"_s).toDouble(), 1.2);
        EXPECT_EQ(setting(u"Norvelia/Nested"_s).toString(), u"kept"_s);
    }
}

TEST(ScriptEntityStoreDefaultsTest, TheProgramsStoreUsesTheStandardSettings)
{
    ScriptEntityStore store;
    store.tag(u"林默"_s, ScriptEntityKind::character, scriptKey);

    // Opened separately from the store under test, so the check shows where a store built without
    // arguments saves.
    const QSettings standard(u"Norvelia"_s, u"Norvelia"_s);
    const QJsonObject stored =
        QJsonDocument::fromJson(standard.value(Settings::entityTagsKey).toByteArray()).object();
    // A missing key, entry or name turns into an empty string along this chain, so the comparison
    // fails cleanly if nothing was stored.
    EXPECT_EQ(stored.value(scriptKey).toArray().at(0).toObject().value(u"name"_s).toString(),
        u"林默"_s);
}

}
