/*
 * Checks the small value types behind a voice slot: the engine, model and slot kinds with their
 * stored strings and titles, the eight avatar tones, and the slot itself. A slot normalises its
 * key and trims its name on construction, and its title, initial and tone are worked out from
 * those fields plus an index supplied by the caller. A stored tone may be any 64-bit integer, so
 * the tone tests go to both ends of the range. Without a stored tone, the colour comes from a hash
 * of the displayed title.
 */
#include "Kestrine/Voice/AvatarTone.h"
#include "Kestrine/Voice/VoiceEngineKind.h"
#include "Kestrine/Voice/VoiceSlot.h"
#include "Kestrine/Voice/WhisperModelTier.h"

#include "VoiceTestSupport.h"

#include <gmock/gmock.h>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// This value has no positive counterpart in 64 bits, so negating it or taking its absolute value
// directly would overflow.
constexpr qint64 smallest = std::numeric_limits<qint64>::min();
constexpr qint64 largest = std::numeric_limits<qint64>::max();

// One fixed id for all slots here, so that two slots in a comparison differ only where a row means
// them to.
const QUuid slotId = QUuid::fromString(u"6F1C2A4E-0B7D-4C1E-9A53-2D8E7F601234"_s);

VoiceSlot characterSlot(const QString& name, std::optional<qint64> tone = std::nullopt)
{
    return VoiceSlot(slotId, u"A", VoiceSlotKind::character, name, tone);
}

// Leaves the name empty, so the title has to come from the kind.
VoiceSlot slotOfKind(VoiceSlotKind kind, std::optional<qint64> tone = std::nullopt)
{
    return VoiceSlot(slotId, u"1", kind, QStringView(), tone);
}

}

TEST(VoiceEnumerations, RawValuesTitlesAndVariants)
{
    // The order of the list is checked along with its contents.
    EXPECT_THAT(allVoiceEngineKinds,
        testing::ElementsAre(VoiceEngineKind::appleSystem, VoiceEngineKind::whisperOffline));
    EXPECT_EQ(voiceEngineKindRawValue(VoiceEngineKind::appleSystem), u"appleSystem"_s);
    EXPECT_EQ(voiceEngineKindRawValue(VoiceEngineKind::whisperOffline), u"whisperOffline"_s);
    EXPECT_EQ(voiceEngineKindTitle(VoiceEngineKind::appleSystem), u"系统听写"_s);
    EXPECT_EQ(voiceEngineKindTitle(VoiceEngineKind::whisperOffline), u"Whisper 离线高精度"_s);
    EXPECT_EQ(voiceEngineKindFromRawValue(u"whisperOffline"), VoiceEngineKind::whisperOffline);
    // Raw values match exactly: a capital W is refused here, and a trailing space is refused for
    // the model tier below. Neither is corrected.
    EXPECT_EQ(voiceEngineKindFromRawValue(u"WhisperOffline"), std::nullopt);

    EXPECT_THAT(allWhisperModelTiers, testing::ElementsAre(WhisperModelTier::small, WhisperModelTier::largeV3Turbo));
    EXPECT_EQ(whisperModelTierRawValue(WhisperModelTier::largeV3Turbo), u"largeV3Turbo"_s);
    EXPECT_EQ(whisperModelTierVariant(WhisperModelTier::small), u"openai_whisper-small"_s);
    EXPECT_EQ(whisperModelTierVariant(WhisperModelTier::largeV3Turbo), u"openai_whisper-large-v3_turbo"_s);
    EXPECT_EQ(whisperModelTierTitle(WhisperModelTier::small), u"Small 轻快中文版（约 250 MB）"_s);
    EXPECT_EQ(whisperModelTierTitle(WhisperModelTier::largeV3Turbo), u"Large-v3 Turbo 旗舰版（约 630 MB）"_s);
    EXPECT_EQ(whisperModelTierFromRawValue(u"small"), WhisperModelTier::small);
    EXPECT_EQ(whisperModelTierFromRawValue(u"small "), std::nullopt);

    struct KindCase {
        VoiceSlotKind kind;
        QString rawValue;
        QString title;
        QString shortTitle;
    };
    const std::vector<KindCase> kinds = {
        {VoiceSlotKind::sceneOrAction, u"sceneOrAction"_s, u"场景与动作"_s, u"场景/动作"_s},
        {VoiceSlotKind::scene, u"scene"_s, u"场景"_s, u"场景"_s},
        {VoiceSlotKind::action, u"action"_s, u"动作"_s, u"动作"_s},
        {VoiceSlotKind::character, u"character"_s, u"角色说话"_s, u"角色"_s},
        {VoiceSlotKind::paren, u"paren"_s, u"台词指示"_s, u"指示"_s},
        {VoiceSlotKind::note, u"note"_s, u"备注"_s, u"备注"_s},
    };
    // Equal sizes are required before the loop uses one index for both lists.
    ASSERT_EQ(allVoiceSlotKinds.size(), kinds.size());
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        const KindCase& expected = kinds[index];
        SCOPED_TRACE(expected.rawValue.toStdString());
        EXPECT_EQ(allVoiceSlotKinds[index], expected.kind);
        EXPECT_EQ(voiceSlotKindRawValue(expected.kind), expected.rawValue);
        EXPECT_EQ(voiceSlotKindTitle(expected.kind), expected.title);
        EXPECT_EQ(voiceSlotKindShortTitle(expected.kind), expected.shortTitle);
        EXPECT_EQ(voiceSlotKindFromRawValue(expected.rawValue), expected.kind);
    }
    EXPECT_EQ(voiceSlotKindFromRawValue(u"Scene"), std::nullopt);
    EXPECT_EQ(voiceSlotKindFromRawValue(u""), std::nullopt);
}

TEST(AvatarTone, RawValuesAndColours)
{
    // Indexed by raw value, so the position of a colour ties it to its tone.
    const std::vector<quint32> colours = {
        0xA6523F, 0x4E687D, 0x5B7562, 0xA88244, 0x7A566E, 0x457577, 0xA46468, 0x7D6552};
    // A tone's raw value is also its place in allAvatarTones. Stored tone numbers depend on this
    // order, so moving a tone would recolour existing slots.
    for (int raw = 0; raw < 8; ++raw) {
        const AvatarTone tone = allAvatarTones[raw];
        EXPECT_EQ(avatarToneRawValue(tone), raw);
        EXPECT_EQ(avatarToneFromRawValue(raw), tone);
        EXPECT_EQ(avatarToneRgbHex(tone), colours[raw]);
    }
    EXPECT_EQ(allAvatarTones[5], AvatarTone::tealMist);
    // The conversion refuses values outside 0 to 7. Wrapping them into range is left to
    // resolvedTone and to the fallback of suggestedAvatarTone.
    for (qint64 outside : {qint64(-1), qint64(8), smallest, largest})
        EXPECT_EQ(avatarToneFromRawValue(outside), std::nullopt) << outside;
}

TEST(AvatarTone, SuggestedToneIsAStableHashOfTheName)
{
    struct Case {
        const char* name;
        QString text;
        // Matters only when the name is blank after trimming; otherwise the hash decides alone.
        qint64 fallbackIndex;
        AvatarTone expected;
    };
    // A fallback is reduced by the remainder of its absolute value: -3 gives tone 3, ochreGold,
    // where a wrapping modulo would give 5. 13 gives 5, tealMist. The smallest integer has the
    // magnitude 2 to the power 63, a multiple of 8, and so gives tone 0, while the largest and the
    // one above the smallest both give 7. The hash reads whole Unicode scalars, with a lone
    // surrogate taken as U+FFFD.
    const std::vector<Case> cases = {
        {"scene", u"场景"_s, 1, AvatarTone::tealMist},
        {"action", u"动作"_s, 1, AvatarTone::plumInk},
        {"scene or action", u"场景/动作"_s, 1, AvatarTone::roseClay},
        {"note", u"备注"_s, 1, AvatarTone::slateBlue},
        {"ASCII", u"abc"_s, 1, AvatarTone::sageGreen},
        {"trimmed first", u" abc\n\u3000"_s, 1, AvatarTone::sageGreen},
        // Long names overflow 64 bits; the hash wraps around and keeps its low three bits.
        {"long name", u"林默"_s.repeated(20), 1, AvatarTone::plumInk},
        {"scalars beyond the BMP", u"😀"_s.repeated(30), 1, AvatarTone::terracotta},
        {"a lone surrogate reads as U+FFFD", QString(QChar(0xD800)), 1, AvatarTone::tealMist},
        {"blank name, fallback 2", u" \t"_s, 2, AvatarTone::sageGreen},
        {"blank name, fallback -3", QString(), -3, AvatarTone::ochreGold},
        {"blank name, fallback 13", QString(), 13, AvatarTone::tealMist},
        {"blank name, smallest fallback", QString(), smallest, AvatarTone::terracotta},
        {"blank name, largest fallback", QString(), largest, AvatarTone::warmUmber},
        {"blank name, one above the smallest", QString(), smallest + 1, AvatarTone::warmUmber},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(suggestedAvatarTone(testCase.text, testCase.fallbackIndex), testCase.expected);
    }
}

TEST(VoiceSlot, NormalizeKeyTakesTheFirstAlphanumericScalarUpperCased)
{
    struct Case {
        const char* name;
        QString key;
        QString expected;
    };
    // The search goes scalar by scalar, and one character of the upper-cased result is kept: ß
    // upper-cases to SS and yields S. A decomposed é loses its accent because the base letter is
    // found first, but a text that starts with the combining mark yields the mark. 𠀀 takes two
    // UTF-16 units and must come back whole.
    const std::vector<Case> cases = {
        {"lower-case letter in spaces", u" a "_s, u"A"_s},
        {"lower-case b", u" b "_s, u"B"_s},
        {"digit before an ideograph", u"1号"_s, u"1"_s},
        {"dash before a letter", u"-x"_s, u"X"_s},
        {"punctuation only", u"-，。!?"_s, QString()},
        {"empty", QString(), QString()},
        {"white space and line breaks", u"\n\t\u3000 \u2028"_s, QString()},
        {"two ideographs", u"甲乙"_s, u"甲"_s},
        {"full upper-casing", u"ß"_s, u"S"_s},
        {"decomposed letter keeps only the base", u"e\u0301"_s, u"E"_s},
        {"emoji is no letter", u"😀k"_s, u"K"_s},
        {"ideograph beyond the BMP", u"𠀀x"_s, u"𠀀"_s},
        {"lone surrogate is skipped", QChar(0xDC00) + u"q"_s, u"Q"_s},
        {"full-width digit", u"３"_s, u"３"_s},
        {"a mark counts as alphanumeric", u"\u0301x"_s, u"\u0301"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VoiceSlot::normalizeKey(testCase.key), testCase.expected);
    }
}

TEST(VoiceSlot, HoldsItsKeyNormalisedAndItsNameTrimmed)
{
    // The explicit length is needed because the data contains a zero byte, where a plain C string
    // would end.
    const QByteArray image("\xFF\xD8\x00\x01", 4);
    const VoiceSlot slot(slotId, u" c ", VoiceSlotKind::character, u"\u3000林默 \n", -3, image);

    EXPECT_EQ(slot.id(), slotId);
    EXPECT_EQ(slot.key(), u"C"_s);
    EXPECT_EQ(slot.kind(), VoiceSlotKind::character);
    EXPECT_EQ(slot.characterName(), u"林默"_s);
    // Kept exactly as given. An odd tone number is mapped to a tone when it is shown, not when it
    // is stored.
    EXPECT_EQ(slot.avatarToneIndex(), -3);
    EXPECT_EQ(slot.avatarImageData(), image);

    const VoiceSlot plain(slotId, u"c", VoiceSlotKind::character, u"林默");
    EXPECT_EQ(plain.avatarToneIndex(), std::nullopt);
    EXPECT_EQ(plain.avatarImageData(), std::nullopt);
    EXPECT_EQ(slot.withCharacterName(u" 苏晴 ").characterName(), u"苏晴"_s);
    // Renaming returns a slot that still carries the image.
    EXPECT_EQ(slot.withCharacterName(u"苏晴").avatarImageData(), image);
}

TEST(VoiceSlot, EqualityComparesEveryField)
{
    const VoiceSlot slot(slotId, u"A", VoiceSlotKind::character, u"林默", 2, QByteArray("jpg"));
    // The arguments differ in the case of the key and a space before the name, but both are
    // normalised on construction, so the slots are equal.
    EXPECT_EQ(slot, VoiceSlot(slotId, u"a", VoiceSlotKind::character, u" 林默", 2, QByteArray("jpg")));

    struct Case {
        const char* name;
        VoiceSlot other;
    };
    // Each row changes one field of the slot above, so a field left out of the comparison fails
    // under its own name. An image of zero bytes must also differ from no image, as the JSON form
    // keeps the two apart.
    const std::vector<Case> differing = {
        {"id", VoiceSlot(QUuid::createUuid(), u"A", VoiceSlotKind::character, u"林默", 2, QByteArray("jpg"))},
        {"key", VoiceSlot(slotId, u"B", VoiceSlotKind::character, u"林默", 2, QByteArray("jpg"))},
        {"kind", VoiceSlot(slotId, u"A", VoiceSlotKind::note, u"林默", 2, QByteArray("jpg"))},
        {"name", VoiceSlot(slotId, u"A", VoiceSlotKind::character, u"苏晴", 2, QByteArray("jpg"))},
        {"tone", VoiceSlot(slotId, u"A", VoiceSlotKind::character, u"林默", 3, QByteArray("jpg"))},
        {"no tone", VoiceSlot(slotId, u"A", VoiceSlotKind::character, u"林默", std::nullopt, QByteArray("jpg"))},
        {"image bytes", VoiceSlot(slotId, u"A", VoiceSlotKind::character, u"林默", 2, QByteArray("png"))},
        {"no image", VoiceSlot(slotId, u"A", VoiceSlotKind::character, u"林默", 2)},
        {"an empty image is an image", VoiceSlot(slotId, u"A", VoiceSlotKind::character, u"林默", 2, QByteArray())},
    };
    for (const Case& testCase : differing) {
        SCOPED_TRACE(testCase.name);
        EXPECT_NE(slot, testCase.other);
    }
}

TEST(VoiceSlot, DisplayTitleAndAvatarInitial)
{
    struct Case {
        const char* name;
        VoiceSlot slot;
        // Counts from one for unnamed character slots: 1 to 8 give the letters A to H, and other
        // values, zero and negatives included, are written as numbers. Named slots and the other
        // kinds ignore it.
        qint64 fallbackIndex;
        QString title;
        QString initial;
    };
    // The initial is the first grapheme of the title, upper-cased, after skipping 角色 or one of 小,
    // 老, 阿 and 大 when something follows. So 角色12 gives 1, 角色-2 gives the minus sign, and 小 alone
    // keeps itself. Graphemes matter in the emoji row, where the thumb and its skin tone are two
    // scalars but one character.
    const std::vector<Case> cases = {
        {"unnamed, first", characterSlot(QString()), 1, u"角色A"_s, u"A"_s},
        {"unnamed, eighth", characterSlot(QString()), 8, u"角色H"_s, u"H"_s},
        {"unnamed, ninth", characterSlot(QString()), 9, u"角色9"_s, u"9"_s},
        {"unnamed, twelfth takes the first digit", characterSlot(QString()), 12, u"角色12"_s, u"1"_s},
        {"unnamed, zero", characterSlot(QString()), 0, u"角色0"_s, u"0"_s},
        {"unnamed, negative", characterSlot(QString()), -2, u"角色-2"_s, u"-"_s},
        {"unnamed, smallest", characterSlot(QString()), smallest, u"角色-9223372036854775808"_s, u"-"_s},
        {"named", characterSlot(u"林默"_s), 1, u"林默"_s, u"林"_s},
        {"name prefix 小", characterSlot(u"小王"_s), 1, u"小王"_s, u"王"_s},
        {"name prefix 老", characterSlot(u"老张"_s), 1, u"老张"_s, u"张"_s},
        {"name prefix 阿", characterSlot(u"阿青"_s), 1, u"阿青"_s, u"青"_s},
        {"name prefix 大", characterSlot(u"大刘"_s), 1, u"大刘"_s, u"刘"_s},
        {"a lone prefix keeps itself", characterSlot(u"小"_s), 1, u"小"_s, u"小"_s},
        {"Latin name upper-cased", characterSlot(u"max"_s), 1, u"max"_s, u"M"_s},
        {"a name beginning with 角色", characterSlot(u"角色甲"_s), 1, u"角色甲"_s, u"甲"_s},
        {"the bare word 角色", characterSlot(u"角色"_s), 1, u"角色"_s, u"角"_s},
        {"a whole grapheme", characterSlot(u"e\u0301va"_s), 1, u"e\u0301va"_s, u"E\u0301"_s},
        {"after a prefix, the second grapheme whole", characterSlot(u"小👍🏽"_s), 1, u"小👍🏽"_s, u"👍🏽"_s},
        {"scene or action", slotOfKind(VoiceSlotKind::sceneOrAction), 1, u"场景/动作"_s, u"场"_s},
        {"scene", slotOfKind(VoiceSlotKind::scene), 4, u"场景"_s, u"场"_s},
        {"action", slotOfKind(VoiceSlotKind::action), 1, u"动作"_s, u"动"_s},
        {"paren", slotOfKind(VoiceSlotKind::paren), 1, u"指示"_s, u"指"_s},
        {"note", slotOfKind(VoiceSlotKind::note), 1, u"备注"_s, u"备"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.slot.displayTitle(testCase.fallbackIndex), testCase.title);
        EXPECT_EQ(testCase.slot.avatarInitial(testCase.fallbackIndex), testCase.initial);
    }
}

TEST(VoiceSlot, ResolvedToneMapsEveryStoredIntegerToATone)
{
    struct Case {
        const char* name;
        VoiceSlot slot;
        qint64 fallbackIndex;
        AvatarTone expected;
    };
    // A stored number is mapped by the remainder of its absolute value, as the fallback of a blank
    // name is: -3 gives tone 3 and 13 gives tone 5. With none stored, the displayed title is
    // hashed, so a slot named abc gets sageGreen whatever the index, and an unnamed scene slot
    // gets the tone of 场景.
    const std::vector<Case> cases = {
        {"stored 0", characterSlot(u"林默"_s, 0), 1, AvatarTone::terracotta},
        {"stored 7", characterSlot(u"林默"_s, 7), 1, AvatarTone::warmUmber},
        {"stored -3", characterSlot(u"林默"_s, -3), 1, AvatarTone::ochreGold},
        {"stored 13", characterSlot(u"林默"_s, 13), 1, AvatarTone::tealMist},
        {"stored smallest", characterSlot(u"林默"_s, smallest), 1, AvatarTone::terracotta},
        {"stored one above the smallest", characterSlot(u"林默"_s, smallest + 1), 1, AvatarTone::warmUmber},
        {"stored largest", characterSlot(u"林默"_s, largest), 1, AvatarTone::warmUmber},
        {"none stored: from the name", characterSlot(u"abc"_s), 5, AvatarTone::sageGreen},
        {"none stored: from the placeholder title", characterSlot(QString()), 1, AvatarTone::slateBlue},
        {"none stored: the placeholder of another number", characterSlot(QString()), 2, AvatarTone::sageGreen},
        {"none stored: from the kind's title", slotOfKind(VoiceSlotKind::scene), 1, AvatarTone::tealMist},
        {"none stored: scene or action", slotOfKind(VoiceSlotKind::sceneOrAction), 1, AvatarTone::roseClay},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.slot.resolvedTone(testCase.fallbackIndex), testCase.expected);
    }
}

TEST(VoiceSlot, NextToneIndexStepsWithoutOverflow)
{
    struct Case {
        const char* name;
        std::optional<qint64> stored;
        // Counts from zero and is used only when no tone is stored: position 2 gives 3, the tone
        // after its own.
        qsizetype position;
        qint64 expected;
    };
    // The result is the stored number plus one, then the C++ remainder by 8, which keeps the sign:
    // 13 gives 14 % 8 = 6, and -8 gives -7 % 8 = -7. Taking the remainder first would turn -8 into
    // 0 and then 1. The largest integer cannot be increased directly; its expected 0 is what 2 to
    // the power 63 leaves when divided by 8. Results therefore lie between -7 and 7.
    const std::vector<Case> cases = {
        {"stored 3", 3, 0, 4},
        {"stored 7 wraps to 0", 7, 0, 0},
        {"stored 13", 13, 0, 6},
        {"stored largest", largest, 0, 0},
        {"stored smallest", smallest, 0, -7},
        {"stored -3 keeps the remainder's sign", -3, 0, -2},
        {"stored -8", -8, 0, -7},
        {"stored -1", -1, 0, 0},
        {"none stored: the position", std::nullopt, 2, 3},
        {"none stored: the position modulo 8", std::nullopt, 15, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const VoiceSlot slot = characterSlot(u"林默"_s, testCase.stored);
        EXPECT_EQ(slot.nextAvatarToneIndex(testCase.position), testCase.expected);
    }
}
