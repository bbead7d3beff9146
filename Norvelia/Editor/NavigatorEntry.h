#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Norvelia/Document/ScriptEntity.h"

#include <QList>
#include <QString>

#include <optional>

namespace Norvelia {

// What a row of the scene navigator stands for: a name the author tagged (as a character, a prop or a
// scene), an episode or scene heading, or a character the script index found.
enum class NavigatorEntryKind {
    taggedCharacter,
    taggedProp,
    taggedScene,
    episode,
    scene,
    character,
};

// The tag kind of a tagged entry; none for the other kinds.
std::optional<ScriptEntityKind> navigatorTagKind(NavigatorEntryKind kind);
NavigatorEntryKind navigatorTaggedKind(ScriptEntityKind kind);

// One row of the scene navigator.
struct NavigatorEntry {
    // The scene's ordinal ("01"), a one-character mark for tagged names, empty for episodes; for characters
    // the scene of the first appearance, which the row does not show.
    QString number;
    // The heading's content, or the name.
    QString title;
    // The heading's body range, or the first occurrence of the name ((0, 0) when it does not occur).
    Kestrine::TextRange location;
    NavigatorEntryKind kind = NavigatorEntryKind::scene;
    // 0 for headings; the appearances the index records for a character (at least 1); the occurrences
    // of a tagged name in the text.
    int count = 0;
    // A character's appearances or a tagged name's occurrences, in text order; none for headings, which
    // jump to their location.
    QList<Kestrine::TextRange> occurrences;

    bool isHeading() const { return kind == NavigatorEntryKind::episode || kind == NavigatorEntryKind::scene; }
    bool isTagged() const { return navigatorTagKind(kind).has_value(); }

    // Whether the two rows look the same: number, title, kind and count (positions may move).
    bool showsSameAs(const NavigatorEntry& other) const;
    // Whether the two rows stand for the same thing across rebuilds: a scene by its number, anything else
    // by its kind and title.
    bool isSameItemAs(const NavigatorEntry& other) const;

    friend bool operator==(const NavigatorEntry&, const NavigatorEntry&) = default;
};

// The texts a row shows beside its title and as its tooltip.
QString navigatorPositionText(const NavigatorEntry& entry);
QString navigatorTooltip(const NavigatorEntry& entry);

}
