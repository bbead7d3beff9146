#pragma once

#include "Kestrine/Screenplay/LineRole.h"

#include <QKeySequence>
#include <QString>

#include <array>
#include <optional>

namespace Norvelia {

// One button of the format marker bar: the role it sets, the marker that writes that role by hand, the
// shortcut that sets it from the keyboard and an example line shown on its hover card.
struct FormatMarker {
    Kestrine::LineRole role;
    QString marker;
    QKeySequence shortcut;
    QString example;
};

// The eight roles the author sets by hand, in the order of the bar's buttons. The other roles (episode,
// page break, front matter, blank) have no button.
const std::array<FormatMarker, 8>& formatMarkers();

// The button row of a role, or none for a role without a button.
std::optional<int> formatMarkerRow(std::optional<Kestrine::LineRole> role);

}
