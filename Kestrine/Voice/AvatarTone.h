#pragma once

#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

namespace Kestrine {

// The eight colours of a voice slot's avatar, with raw values 0 to 7 in this order.
enum class AvatarTone {
    terracotta,
    slateBlue,
    sageGreen,
    ochreGold,
    plumInk,
    tealMist,
    roseClay,
    warmUmber,
};

inline constexpr std::array<AvatarTone, 8> allAvatarTones = {
    AvatarTone::terracotta,
    AvatarTone::slateBlue,
    AvatarTone::sageGreen,
    AvatarTone::ochreGold,
    AvatarTone::plumInk,
    AvatarTone::tealMist,
    AvatarTone::roseClay,
    AvatarTone::warmUmber,
};

constexpr int avatarToneRawValue(AvatarTone tone)
{
    return static_cast<int>(tone);
}

// The tone with exactly this raw value, or none outside 0 to 7.
std::optional<AvatarTone> avatarToneFromRawValue(qint64 rawValue);

// The colour as 0xRRGGBB.
quint32 avatarToneRgbHex(AvatarTone tone);

// The tone of a stored or counted index: the raw value is the index's absolute value modulo 8, so every
// 64-bit integer, the smallest included, names a tone.
AvatarTone avatarToneForIndex(qint64 index);

// A stable colour for a name: a hash of the trimmed name's Unicode scalars, or for a blank name the tone
// of `fallbackIndex`.
AvatarTone suggestedAvatarTone(QStringView name, qint64 fallbackIndex);

}
