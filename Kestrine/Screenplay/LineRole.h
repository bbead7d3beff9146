#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Kestrine {

// The role of one script line. The raw value of a role is its case name, which is also how roles are
// stored and exchanged; the title is the Chinese label shown in menus and on the marker bar.
enum class LineRole {
    episode,
    scene,
    action,
    character,
    dialogue,
    paren,
    transition,
    subtitle,
    note,
    pagebreak,
    meta,
    blank,
};

inline constexpr std::array<LineRole, 12> allLineRoles = {
    LineRole::episode, LineRole::scene,    LineRole::action,     LineRole::character,
    LineRole::dialogue, LineRole::paren,   LineRole::transition, LineRole::subtitle,
    LineRole::note,    LineRole::pagebreak, LineRole::meta,      LineRole::blank,
};

QString lineRoleRawValue(LineRole role);
QString roleTitle(LineRole role);

// The role whose raw value is exactly `rawValue` (case-sensitive), or none.
std::optional<LineRole> lineRoleFromRawValue(QStringView rawValue);

}
