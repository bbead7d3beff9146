#include "Kestrine/Voice/AvatarTone.h"

#include "Kestrine/Voice/VoiceText.h"

namespace Kestrine {

namespace {

constexpr std::array<quint32, allAvatarTones.size()> rgbHexes = {
    0xA6523F,
    0x4E687D,
    0x5B7562,
    0xA88244,
    0x7A566E,
    0x457577,
    0xA46468,
    0x7D6552,
};

constexpr qint64 toneCount = qint64(allAvatarTones.size());

}

std::optional<AvatarTone> avatarToneFromRawValue(qint64 rawValue)
{
    if (rawValue < 0 || rawValue >= toneCount)
        return std::nullopt;
    return AvatarTone(rawValue);
}

quint32 avatarToneRgbHex(AvatarTone tone)
{
    return rgbHexes[static_cast<std::size_t>(tone)];
}

AvatarTone avatarToneForIndex(qint64 index)
{
    // The remainder first: the absolute value of the smallest integer does not exist.
    const qint64 remainder = index % toneCount;
    return AvatarTone(remainder < 0 ? -remainder : remainder);
}

AvatarTone suggestedAvatarTone(QStringView name, qint64 fallbackIndex)
{
    const QStringView trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return avatarToneForIndex(fallbackIndex);
    // Unsigned, so the hash wraps around as intended; its low three bits are the same as those of the
    // signed two's-complement hash.
    quint64 hash = 0;
    for (qsizetype position = 0; position < trimmedName.size();) {
        const VoiceText::Scalar scalar = VoiceText::scalarAt(trimmedName, position);
        hash = hash * 31 + scalar.value;
        position += scalar.length;
    }
    return AvatarTone(hash % quint64(toneCount));
}

}
