/*
 * Keeps the names of the Whisper model sizes in one table and answers the lookups from it. The raw
 * value, the menu title and the variant are separate columns, so the wording of a title can change
 * without touching the remembered choice or the model that is loaded.
 */
#include "Kestrine/Voice/WhisperModelTier.h"

#include "Kestrine/Foundation/RawValues.h"

namespace Kestrine {

namespace {

struct TierNames {
    WhisperModelTier value;
    const char16_t* rawValue;
    const char16_t* variant;
    const char16_t* title;
};

// The length comes from the list of all tiers, so a row too many does not compile. The rows follow
// the enum's order, which the assertion below checks at build time.
constexpr std::array<TierNames, allWhisperModelTiers.size()> tierNames = {{
    {WhisperModelTier::small, u"small", u"openai_whisper-small", u"Small 轻快中文版（约 250 MB）"},
    {WhisperModelTier::largeV3Turbo, u"largeV3Turbo", u"openai_whisper-large-v3_turbo",
        u"Large-v3 Turbo 旗舰版（约 630 MB）"},
}};
static_assert(RawValues::isInDeclarationOrder(tierNames));

}

QString whisperModelTierRawValue(WhisperModelTier tier)
{
    return RawValues::rawValue(tierNames, tier);
}

QString whisperModelTierTitle(WhisperModelTier tier)
{
    // The table holds bare pointers, and the text is read up to its terminating zero.
    return QString::fromUtf16(RawValues::entry(tierNames, tier).title);
}

QString whisperModelTierVariant(WhisperModelTier tier)
{
    return QString::fromUtf16(RawValues::entry(tierNames, tier).variant);
}

std::optional<WhisperModelTier> whisperModelTierFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(tierNames, rawValue);
}

}
