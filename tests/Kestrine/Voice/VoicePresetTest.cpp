/*
 * Checks a preset, which is an ordered list of voice slots: its defaults, how unnamed character
 * slots get names, lookup by spoken key, and its JSON form. Resolving fills the names in a
 * returned copy and leaves the stored preset alone, and lookup returns a slot from that resolved
 * list. The JSON tests go both ways: a preset with extreme values must survive writing and
 * reading, and hand-written objects must be read in normalised form. The helpers below build slots
 * and take JSON apart for these tests.
 */
#include "Kestrine/Voice/VoicePreset.h"

#include "VoiceTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gmock/gmock.h>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// Draws a new random id on every call, so two slots made with the same arguments still compare
// unequal. A test that needs equality has to keep the preset it built and compare with that.
VoiceSlot makeSlot(QStringView key, VoiceSlotKind kind, QStringView name = {},
    std::optional<qint64> tone = std::nullopt, std::optional<QByteArray> image = std::nullopt)
{
    return VoiceSlot(QUuid::createUuid(), key, kind, name, tone, std::move(image));
}

// Reduces a resolved list to its names, so one row can state the whole outcome. Slots that hold no
// name appear as empty strings and keep their position.
QStringList names(const QList<VoiceSlot>& voiceSlots)
{
    QStringList result;
    for (const VoiceSlot& slot : voiceSlots)
        result.append(slot.characterName());
    return result;
}

// Qt returns undefined or empty values for missing members and bad input, so broken JSON gives an
// empty object here and shows up in the caller's comparisons.
QJsonObject firstSlotObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object().value("slots"_L1).toArray().at(0).toObject();
}

// The argument is pasted in as raw JSON text, which lets a test give members in forms that toJson
// would not write. The result is empty if reading fails.
std::optional<VoicePreset> presetWithSlotObject(const QByteArray& slotObject)
{
    return VoicePreset::fromJson("{\"slots\":[" + slotObject + "]}");
}

// The order matters: the first unnamed character slot receives 林默, the next 苏晴.
const QStringList knownNames = {u"林默"_s, u"苏晴"_s};

}

TEST(VoicePreset, DefaultPresetHasEightSlotsWithNewIdsOnEveryRead)
{
    const VoicePreset preset = VoicePreset::defaultPreset();
    struct Expected {
        QString key;
        VoiceSlotKind kind;
        std::optional<qint64> tone;
    };
    const std::vector<Expected> expected = {
        {u"1"_s, VoiceSlotKind::scene, std::nullopt},
        {u"2"_s, VoiceSlotKind::action, std::nullopt},
        {u"A"_s, VoiceSlotKind::character, 0},
        {u"B"_s, VoiceSlotKind::character, 1},
        {u"C"_s, VoiceSlotKind::character, 2},
        {u"D"_s, VoiceSlotKind::character, 3},
        {u"E"_s, VoiceSlotKind::character, 4},
        {u"F"_s, VoiceSlotKind::character, 5},
    };
    // Has to stop the test on a mismatch, because the loop indexes the expected rows by the
    // preset's size.
    ASSERT_EQ(preset.voiceSlots.size(), qsizetype(expected.size()));
    QSet<QUuid> ids;
    for (qsizetype index = 0; index < preset.voiceSlots.size(); ++index) {
        const VoiceSlot& slot = preset.voiceSlots[index];
        SCOPED_TRACE(expected[index].key.toStdString());
        EXPECT_EQ(slot.key(), expected[index].key);
        EXPECT_EQ(slot.kind(), expected[index].kind);
        EXPECT_EQ(slot.avatarToneIndex(), expected[index].tone);
        EXPECT_TRUE(slot.characterName().isEmpty());
        EXPECT_EQ(slot.avatarImageData(), std::nullopt);
        EXPECT_FALSE(slot.id().isNull());
        ids.insert(slot.id());
    }
    // A set keeps equal ids once, so eight entries mean that no two slots share an id.
    EXPECT_EQ(ids.size(), 8);
    // The two presets agree in everything but their ids, which are drawn anew on each read.
    EXPECT_NE(VoicePreset::defaultPreset(), VoicePreset::defaultPreset());
}

TEST(VoicePreset, ResolvedSlotsFillUnnamedCharacterSlots)
{
    VoicePreset slotANamed = VoicePreset::defaultPreset();
    // Index 2 is slot A, after the scene and action slots. withCharacterName returns a changed
    // copy, so it has to be assigned back.
    slotANamed.voiceSlots[2] = slotANamed.voiceSlots[2].withCharacterName(u"苏晴");

    // All ten share one key, so the placeholders must come from the position among the character
    // slots and not from the key.
    VoicePreset tenUnnamed;
    for (int index = 0; index < 10; ++index)
        tenUnnamed.voiceSlots.append(makeSlot(u"K", VoiceSlotKind::character));

    const QStringList manyNames = distinctNames(3000);

    // The named slot B still counts as the second character slot, which makes the unnamed C the
    // third and gives it 角色C. The scene and note slots are not counted.
    const VoicePreset mixedKinds {{
        makeSlot(u"1", VoiceSlotKind::scene),
        makeSlot(u"A", VoiceSlotKind::character),
        makeSlot(u"N", VoiceSlotKind::note),
        makeSlot(u"B", VoiceSlotKind::character, u"林默"),
        makeSlot(u"C", VoiceSlotKind::character),
    }};

    struct Case {
        const char* name;
        VoicePreset preset;
        QStringList known;
        QStringList expected;
    };
    // Placeholder letters follow the slot's position, not the number of placeholders given out:
    // with two known names the third character slot is 角色C, not 角色A. Letters end at 角色H, and the
    // ninth slot becomes 角色9. In the last row slot A already holds 苏晴, so the other five character
    // slots take the first five of the remaining names.
    const std::vector<Case> cases = {
        {"known names in order, then placeholders", VoicePreset::defaultPreset(), knownNames,
            {QString(), QString(), u"林默"_s, u"苏晴"_s, u"角色C"_s, u"角色D"_s, u"角色E"_s, u"角色F"_s}},
        {"a name a slot holds is not given again", slotANamed, knownNames,
            {QString(), QString(), u"苏晴"_s, u"林默"_s, u"角色C"_s, u"角色D"_s, u"角色E"_s, u"角色F"_s}},
        {"no known names", VoicePreset::defaultPreset(), {},
            {QString(), QString(), u"角色A"_s, u"角色B"_s, u"角色C"_s, u"角色D"_s, u"角色E"_s, u"角色F"_s}},
        {"numbers past the eighth character slot", tenUnnamed, {},
            {u"角色A"_s, u"角色B"_s, u"角色C"_s, u"角色D"_s, u"角色E"_s, u"角色F"_s, u"角色G"_s, u"角色H"_s,
                u"角色9"_s, u"角色10"_s}},
        {"only character slots are counted, named ones too", mixedKinds, {},
            {QString(), u"角色A"_s, QString(), u"林默"_s, u"角色C"_s}},
        // The editor gathers the index's names and the tagged names, which may repeat; a name is given to
        // one slot only, and blank names to none.
        {"repeated, blank and untrimmed known names", VoicePreset::defaultPreset(),
            {u" 林默 "_s, u"林默"_s, u"\u3000"_s, QString(), u"苏晴\n"_s, u"苏晴"_s},
            {QString(), QString(), u"林默"_s, u"苏晴"_s, u"角色C"_s, u"角色D"_s, u"角色E"_s, u"角色F"_s}},
        {"thousands of names, the first held by a slot", slotANamed,
            QStringList{u"苏晴"_s} + manyNames + manyNames,
            QStringList{QString(), QString(), u"苏晴"_s} + manyNames.first(5)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Copied before the call, so the last check in the loop can show that resolving left the
        // preset unchanged.
        const VoicePreset before = testCase.preset;
        const QList<VoiceSlot> resolved = testCase.preset.resolvedSlots(testCase.known);
        EXPECT_EQ(names(resolved), testCase.expected);
        ASSERT_EQ(resolved.size(), before.voiceSlots.size());
        for (qsizetype index = 0; index < resolved.size(); ++index) {
            const VoiceSlot& original = before.voiceSlots[index];
            EXPECT_EQ(resolved[index].id(), original.id());
            EXPECT_EQ(resolved[index].key(), original.key());
            EXPECT_EQ(resolved[index].kind(), original.kind());
            EXPECT_EQ(resolved[index].avatarToneIndex(), original.avatarToneIndex());
        }
        EXPECT_EQ(testCase.preset, before);
    }
}

TEST(VoicePreset, SlotForKeyFindsTheFirstResolvedSlotWithTheNormalisedKey)
{
    // The second and third slots both have the key A once normalised, so a lookup has to settle on
    // the earlier one.
    const VoicePreset preset {{
        makeSlot(u"1", VoiceSlotKind::scene),
        makeSlot(u"A", VoiceSlotKind::character, QStringView(), 0, QByteArray("jpg")),
        makeSlot(u"a", VoiceSlotKind::note),
        makeSlot(u"甲", VoiceSlotKind::paren),
    }};
    struct Case {
        const char* name;
        QString key;
        std::optional<qsizetype> expectedIndex;
    };
    // The spoken key is normalised like a stored one: 1号 becomes 1 and 甲乙 becomes 甲. A key with no
    // letter or digit normalises to nothing and finds no slot.
    const std::vector<Case> cases = {
        {"lower-case a finds A, the first of two", u"a"_s, 1},
        {"digit with a suffix", u"1号"_s, 0},
        {"ideograph", u"甲乙"_s, 3},
        {"spaces only", u"  "_s, std::nullopt},
        {"punctuation only", u"-"_s, std::nullopt},
        {"a key no slot has", u"z"_s, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::optional<VoiceSlot> found = preset.slotForKey(testCase.key, knownNames);
        if (!testCase.expectedIndex) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->id(), preset.voiceSlots[*testCase.expectedIndex].id());
        // The slot comes from the resolved list, not the stored one: slot A has no name in the
        // preset but is returned as 林默, the first known name.
        EXPECT_EQ(*found, preset.resolvedSlots(knownNames)[*testCase.expectedIndex]);
    }
    EXPECT_EQ(preset.slotForKey(u"a", knownNames)->characterName(), u"林默"_s);
}

TEST(VoicePreset, JsonRoundTripsEverySlotExactly)
{
    // Holds each of the 256 byte values once, zero included, so image data that was cut at a zero
    // byte or treated as text would not survive the round trip.
    QByteArray binary;
    for (int byte = 0; byte < 256; ++byte)
        binary.append(char(byte));
    // The largest qint64 has no exact double, so a tone passed through a floating-point number
    // would come back changed. The names include a leading U+FEFF and a lone surrogate, and slot
    // C's empty image must stay distinct from slot D's missing one.
    const VoicePreset preset {{
        makeSlot(u"1", VoiceSlotKind::sceneOrAction),
        makeSlot(u"2", VoiceSlotKind::scene),
        makeSlot(u"3", VoiceSlotKind::action),
        makeSlot(u"A", VoiceSlotKind::character, u"林默", 4, binary),
        makeSlot(u"B", VoiceSlotKind::character, QStringView(), std::numeric_limits<qint64>::min()),
        makeSlot(u"C", VoiceSlotKind::character, u"\uFEFF苏晴", std::numeric_limits<qint64>::max(), QByteArray()),
        makeSlot(u"D", VoiceSlotKind::character, u"半个"_s + QChar(0xD800) + u"名字"_s),
        makeSlot(u"P", VoiceSlotKind::paren, QStringView(), -3, QByteArray("\xFF\xD8\xFF", 3)),
        makeSlot(u"N", VoiceSlotKind::note),
    }};

    const QByteArray json = preset.toJson();

    EXPECT_EQ(VoicePreset::fromJson(json), preset);
    // The JSON is written in compact form, on a single line.
    EXPECT_FALSE(json.contains('\n'));
    const QJsonArray stored = QJsonDocument::fromJson(json).object().value("slots"_L1).toArray();
    ASSERT_EQ(stored.size(), preset.voiceSlots.size());
    const QJsonObject plain = stored.at(0).toObject();
    EXPECT_EQ(plain.value("id"_L1).toString(), preset.voiceSlots[0].id().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(plain.value("kind"_L1).toString(), u"sceneOrAction"_s);
    EXPECT_EQ(plain.value("characterName"_L1).toString(), QString());
    // Absent optionals are left out of the object instead of being written as null, although
    // reading accepts null as well.
    EXPECT_FALSE(plain.contains("avatarToneIndex"_L1));
    EXPECT_FALSE(plain.contains("avatarImageData"_L1));
    EXPECT_EQ(stored.at(3).toObject().value("avatarImageData"_L1).toString(), QString::fromLatin1(binary.toBase64()));
    // The bytes FF D8 FF split into the six-bit values 63, 61, 35 and 63, which the standard
    // Base64 alphabet writes as /9j/.
    EXPECT_EQ(stored.at(7).toObject().value("avatarImageData"_L1).toString(), u"/9j/"_s);
    EXPECT_EQ(VoicePreset::fromJson(R"({"slots":[]})"), VoicePreset());
}

TEST(VoicePreset, ReadingNormalisesKeysAndNamesAndTakesMissingOptionalsAsAbsent)
{
    // Given in lower case here; the checks below compare it with the upper-case form, and writing
    // it back must produce that form.
    const QByteArray id = "\"id\":\"6f1c2a4e-0b7d-4c1e-9a53-2d8e7f601234\"";
    struct Case {
        const char* name;
        QByteArray slotObject;
        QString key;
        QString characterName;
        std::optional<qint64> tone;
        std::optional<QByteArray> image;
    };
    // A missing member and an explicit null both read as absent, while an empty image string gives
    // an image of zero bytes. 3.0 is accepted as the whole number 3, unknown members are ignored,
    // and an empty key is kept as it is.
    const std::vector<Case> cases = {
        {"key normalised, name trimmed", "{" + id + R"(,"key":" b ","kind":"character","characterName":"  林默\n"})",
            u"B"_s, u"林默"_s, std::nullopt, std::nullopt},
        {"name missing", "{" + id + R"(,"key":"1","kind":"scene"})", u"1"_s, QString(), std::nullopt, std::nullopt},
        {"null optionals", "{" + id + R"(,"key":"1","kind":"scene","characterName":null,"avatarToneIndex":null,)"
                                      R"("avatarImageData":null})",
            u"1"_s, QString(), std::nullopt, std::nullopt},
        {"a whole number written with a fraction", "{" + id + R"(,"key":"1","kind":"scene","avatarToneIndex":3.0})",
            u"1"_s, QString(), 3, std::nullopt},
        {"an empty image", "{" + id + R"(,"key":"1","kind":"scene","avatarImageData":""})", u"1"_s, QString(),
            std::nullopt, QByteArray()},
        {"members it does not know", "{" + id + R"(,"key":"","kind":"note","colour":"red"})", QString(), QString(),
            std::nullopt, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::optional<VoicePreset> preset = presetWithSlotObject(testCase.slotObject);
        // Stops before the optional is dereferenced. The next check does the same for first(),
        // which needs a list that is not empty.
        ASSERT_TRUE(preset.has_value());
        ASSERT_EQ(preset->voiceSlots.size(), 1);
        const VoiceSlot& slot = preset->voiceSlots.first();
        EXPECT_EQ(slot.id(), QUuid::fromString(u"6F1C2A4E-0B7D-4C1E-9A53-2D8E7F601234"_s));
        EXPECT_EQ(slot.key(), testCase.key);
        EXPECT_EQ(slot.characterName(), testCase.characterName);
        EXPECT_EQ(slot.avatarToneIndex(), testCase.tone);
        EXPECT_EQ(slot.avatarImageData(), testCase.image);
    }
    // Written back in the canonical form.
    const QJsonObject written = firstSlotObject(presetWithSlotObject(cases[0].slotObject)->toJson());
    // The first row had a lower-case id and the key b between spaces, so both values show that the
    // normalised form is what gets written.
    EXPECT_EQ(written.value("id"_L1).toString(), u"6F1C2A4E-0B7D-4C1E-9A53-2D8E7F601234"_s);
    EXPECT_EQ(written.value("key"_L1).toString(), u"B"_s);
}
