/*
 * Maps each kind of voice slot to its raw value and its two titles through one table, and finds
 * the kind again from a raw value. The four functions share that table, so a kind is described in
 * a single row.
 */
#include "Kestrine/Voice/VoiceSlotKind.h"

#include "Kestrine/Foundation/RawValues.h"

namespace Kestrine {

namespace {

struct SlotKindNames {
    VoiceSlotKind value;
    const char16_t* rawValue;
    const char16_t* title;
    const char16_t* shortTitle;
};

// The raw values end up in stored slots: changing one makes VoiceSlot::fromJsonObject refuse slots
// written with the old text. The titles are not read back; the short one is what displayTitle
// shows for slots that are not characters.
constexpr std::array<SlotKindNames, allVoiceSlotKinds.size()> slotKindNames = {{
    {VoiceSlotKind::sceneOrAction, u"sceneOrAction", u"场景与动作", u"场景/动作"},
    {VoiceSlotKind::scene, u"scene", u"场景", u"场景"},
    {VoiceSlotKind::action, u"action", u"动作", u"动作"},
    {VoiceSlotKind::character, u"character", u"角色说话", u"角色"},
    {VoiceSlotKind::paren, u"paren", u"台词指示", u"指示"},
    {VoiceSlotKind::note, u"note", u"备注", u"备注"},
}};
static_assert(RawValues::isInDeclarationOrder(slotKindNames));

}

QString voiceSlotKindRawValue(VoiceSlotKind kind)
{
    return RawValues::rawValue(slotKindNames, kind);
}

QString voiceSlotKindTitle(VoiceSlotKind kind)
{
    return QString::fromUtf16(RawValues::entry(slotKindNames, kind).title);
}

QString voiceSlotKindShortTitle(VoiceSlotKind kind)
{
    return QString::fromUtf16(RawValues::entry(slotKindNames, kind).shortTitle);
}

std::optional<VoiceSlotKind> voiceSlotKindFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(slotKindNames, rawValue);
}

}
