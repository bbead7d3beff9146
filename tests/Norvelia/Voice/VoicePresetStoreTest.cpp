/*
 * Checks how a voice preset is kept in the settings and what a load gives back. The tests write
 * through the store or straight into an INI file in a temporary folder, then compare both the
 * loaded preset and the raw stored value. Missing, empty or malformed data has to load as the
 * built-in preset while the stored value stays untouched. One test at the end uses the program's
 * standard settings instead of a file.
 */
#include "Norvelia/Voice/VoicePresetStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

class VoicePresetStoreTest : public testing::Test {
protected:
    Settings settingsFile() const { return Settings::inFile(settingsPath()); }

    QString settingsPath() const { return folder.filePath(u"settings.ini"_s); }

    // Reads the raw value past the store, so a test can tell what was written from what the store
    // makes of it.
    QVariant storedPreset() const
    {
        return QSettings(settingsPath(), QSettings::IniFormat).value(Settings::voicePresetKey);
    }

    void writeSetting(const QString& key, const QVariant& value)
    {
        // The temporary QSettings writes its change out when it is destroyed at the end of this
        // statement, before a store opens the file.
        QSettings(settingsPath(), QSettings::IniFormat).setValue(key, value);
    }

    QTemporaryDir folder;
};

// What tells the built-in preset apart, its ids aside: key, kind and tone of each slot.
QStringList shape(const VoicePreset& preset)
{
    QStringList result;
    for (const VoiceSlot& slot : preset.voiceSlots) {
        // A missing tone becomes "-", which keeps it distinct from tone 0.
        result.append(slot.key() + u' ' + voiceSlotKindRawValue(slot.kind()) + u' ' + slot.characterName() + u' '
            + (slot.avatarToneIndex() ? QString::number(*slot.avatarToneIndex()) : u"-"_s)
            + (slot.avatarImageData() ? u" image"_s : QString()));
    }
    return result;
}

const QStringList builtInShape = shape(VoicePreset::defaultPreset());

// One slot leaves name, tone and picture out and the other fills them all, so a round trip covers
// both forms. The picture starts with bytes that are not valid UTF-8 and would be damaged if
// stored as plain text. Each call makes new ids, so a test compares against the copy it saved.
VoicePreset authorPreset()
{
    return VoicePreset {{
        VoiceSlot(QUuid::createUuid(), u"s", VoiceSlotKind::sceneOrAction, QStringView()),
        VoiceSlot(QUuid::createUuid(), u"l", VoiceSlotKind::character, u"林默", 6, QByteArray("\xFF\xD8jpeg", 6)),
    }};
}

}

TEST_F(VoicePresetStoreTest, NothingStoredLoadsTheBuiltInPresetAndWritesNothing)
{
    const VoicePresetStore store(settingsFile());

    EXPECT_EQ(shape(store.loadPreset()), builtInShape);
    // Loading must not store the built-in preset as though the user had chosen it.
    EXPECT_FALSE(storedPreset().isValid());
}

TEST_F(VoicePresetStoreTest, SavedPresetLoadsBackAndEverySaveSignalsChanged)
{
    VoicePresetStore store(settingsFile());
    QSignalSpy changes(&store, &VoicePresetStore::changed);
    const VoicePreset first = authorPreset();
    const VoicePreset second = VoicePreset::defaultPreset();

    store.savePreset(first);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(store.loadPreset(), first);
    // The type is checked first because toByteArray() would also convert a stored string, and the
    // comparison of the bytes alone would not notice.
    ASSERT_EQ(storedPreset().typeId(), QMetaType::QByteArray);
    EXPECT_EQ(storedPreset().toByteArray(), first.toJson());

    store.savePreset(second);
    EXPECT_EQ(changes.size(), 2);
    // A second store on the same file shows that the preset comes from the settings and not from
    // the first store's memory.
    EXPECT_EQ(VoicePresetStore(settingsFile()).loadPreset(), second);

    // An empty preset is stored as it is, and loads as the built-in one.
    store.savePreset(VoicePreset());
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(storedPreset().toByteArray(), QByteArray(R"({"slots":[]})"));
    EXPECT_EQ(shape(store.loadPreset()), builtInShape);
}

TEST_F(VoicePresetStoreTest, EveryUnreadableFormLoadsTheBuiltInPresetAndStaysStored)
{
    // A valid id shared by the cases, so that a case about another member fails for that member
    // alone.
    const QByteArray id = "\"id\":\"6F1C2A4E-0B7D-4C1E-9A53-2D8E7F601234\"";
    const auto presetJson = [](const QByteArray& slotObjects) { return "{\"slots\":[" + slotObjects + "]}"; };
    // A scene slot with one more member.
    const auto sceneSlotWith = [&](const QByteArray& member) {
        return presetJson("{" + id + R"(,"key":"1","kind":"scene",)" + member + "}");
    };
    struct Case {
        const char* name;
        QVariant stored;
    };
    // Each entry breaks one rule of the format. 9223372036854775808 is one more than the largest
    // qint64. "QUI" lacks the "=" that would complete its group of four, and the \n in a raw
    // string reaches the JSON parser as an escape and becomes a real line break. In the last entry
    // one bad slot makes the whole preset unreadable, the good slot included.
    const std::vector<Case> cases = {
        {"a text, not data", QString::fromUtf8(presetJson("{" + id + R"(,"key":"1","kind":"scene"})"))},
        {"a number", 42},
        {"not JSON", QByteArray("{\"slots\":[")},
        {"empty data", QByteArray()},
        {"an array at the top", QByteArray("[]")},
        {"no slots member", QByteArray(R"({"slot":[]})")},
        {"slots null", QByteArray(R"({"slots":null})")},
        {"slots not an array", QByteArray(R"({"slots":{}})")},
        {"no slots at all", presetJson("")},
        {"a slot that is no object", presetJson("\"A\"")},
        {"no id", presetJson(R"({"key":"1","kind":"scene"})")},
        {"an id that is no UUID", presetJson(R"({"id":"slot-1","key":"1","kind":"scene"})")},
        {"an id in braces", presetJson(R"({"id":"{6F1C2A4E-0B7D-4C1E-9A53-2D8E7F601234}","key":"1","kind":"scene"})")},
        {"an id that is a number", presetJson(R"({"id":7,"key":"1","kind":"scene"})")},
        {"no key", presetJson("{" + id + R"(,"kind":"scene"})")},
        {"a null key", presetJson("{" + id + R"(,"key":null,"kind":"scene"})")},
        {"a key that is a number", presetJson("{" + id + R"(,"key":1,"kind":"scene"})")},
        {"no kind", presetJson("{" + id + R"(,"key":"1"})")},
        {"a kind outside the six", presetJson("{" + id + R"(,"key":"1","kind":"Scene"})")},
        {"a name that is a number", sceneSlotWith(R"("characterName":3)")},
        {"a tone with a fraction", sceneSlotWith(R"("avatarToneIndex":3.5)")},
        {"a tone as text", sceneSlotWith(R"("avatarToneIndex":"3")")},
        {"a tone beyond 64 bits", sceneSlotWith(R"("avatarToneIndex":9223372036854775808)")},
        {"a tone far beyond", sceneSlotWith(R"("avatarToneIndex":1e300)")},
        {"an image that is not base64", sceneSlotWith(R"("avatarImageData":"@@@@")")},
        {"an image without its padding", sceneSlotWith(R"("avatarImageData":"QUI")")},
        {"an image with a line break", sceneSlotWith(R"("avatarImageData":"QUJD\nQUJD")")},
        {"an image that is a number", sceneSlotWith(R"("avatarImageData":5)")},
        {"one good slot and one bad", presetJson("{" + id + R"(,"key":"1","kind":"scene"},{"key":"2","kind":"note"})")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Removes what the preceding case left, so each case starts from its own value.
        QFile::remove(settingsPath());
        writeSetting(Settings::voicePresetKey, testCase.stored);

        const VoicePresetStore store(settingsFile());
        EXPECT_EQ(shape(store.loadPreset()), builtInShape);
        // The unreadable value must survive the load, since replacing it would lose the user's
        // data.
        EXPECT_EQ(storedPreset(), testCase.stored);
    }
}

// A double holds 53 bits exactly, so a trip through one would round the largest qint64 up to
// 9223372036854775808, a tone that the reader refuses.
TEST_F(VoicePresetStoreTest, TheLargestAndSmallestTonesSurviveTheSettings)
{
    VoicePresetStore store(settingsFile());
    const VoicePreset preset {{
        VoiceSlot(QUuid::createUuid(), u"A", VoiceSlotKind::character, u"", std::numeric_limits<qint64>::max()),
        VoiceSlot(QUuid::createUuid(), u"B", VoiceSlotKind::character, u"", std::numeric_limits<qint64>::min()),
    }};

    store.savePreset(preset);

    const VoicePreset loaded = store.loadPreset();
    EXPECT_EQ(loaded, preset);
    // Numbers far outside the range of tones still have to resolve to one of them, negative
    // numbers included.
    EXPECT_EQ(loaded.voiceSlots[0].resolvedTone(1), AvatarTone::warmUmber);
    EXPECT_EQ(loaded.voiceSlots[1].resolvedTone(2), AvatarTone::terracotta);
}

TEST(VoicePresetStoreStandard, AStoreWithoutSettingsOfItsOwnUsesTheStandardSettings)
{
    VoicePresetStore store;

    const VoicePreset preset = authorPreset();
    store.savePreset(preset);

    // Opens the settings by organisation and application name, apart from the store, to show where
    // a store made without arguments writes.
    const QSettings standard(u"Norvelia"_s, u"Norvelia"_s);
    EXPECT_EQ(standard.value(Settings::voicePresetKey).toByteArray(), preset.toJson());
    EXPECT_EQ(store.loadPreset(), preset);
}
