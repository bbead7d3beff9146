/*
 * Maps engine kinds to their raw values and menu titles, and raw values back to kinds, all through
 * one constant table.
 */
#include "Kestrine/Voice/VoiceEngineKind.h"

#include "Kestrine/Foundation/RawValues.h"

namespace Kestrine {

namespace {

struct EngineKindNames {
    VoiceEngineKind value;
    const char16_t* rawValue;
    const char16_t* title;
};

// The size follows allVoiceEngineKinds: a surplus row does not compile, while a missing one would
// leave null strings.
constexpr std::array<EngineKindNames, allVoiceEngineKinds.size()> engineKindNames = {{
    {VoiceEngineKind::appleSystem, u"appleSystem", u"系统听写"},
    {VoiceEngineKind::whisperOffline, u"whisperOffline", u"Whisper 离线高精度"},
}};
static_assert(RawValues::isInDeclarationOrder(engineKindNames));

}

QString voiceEngineKindRawValue(VoiceEngineKind kind)
{
    return RawValues::rawValue(engineKindNames, kind);
}

QString voiceEngineKindTitle(VoiceEngineKind kind)
{
    return QString::fromUtf16(RawValues::entry(engineKindNames, kind).title);
}

std::optional<VoiceEngineKind> voiceEngineKindFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(engineKindNames, rawValue);
}

}
