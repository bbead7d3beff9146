/*
 * Holds the single table that gives each marker button its role, text, shortcut and example, and
 * finds a role's place in it. An entry's index is the row number that the bar uses for its
 * buttons, so the order here is the order on screen.
 */
#include "Norvelia/Editor/FormatMarkers.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

const std::array<FormatMarker, 8>& formatMarkers()
{
    // Built on the first call and kept, so returned references stay valid. Shortcuts are written
    // out per entry: moving an entry does not renumber them. Removing one without lowering the 8
    // would leave an empty entry at the end.
    static const std::array<FormatMarker, 8> markers = {{
        {LineRole::scene, u"!"_s, QKeySequence(Qt::CTRL | Qt::Key_1), u"! 内 地点 - 时间"_s},
        {LineRole::action, u"+"_s, QKeySequence(Qt::CTRL | Qt::Key_2), u"+ 动作描写。"_s},
        {LineRole::character, u"@"_s, QKeySequence(Qt::CTRL | Qt::Key_3), u"@人物名"_s},
        {LineRole::dialogue, u"#"_s, QKeySequence(Qt::CTRL | Qt::Key_4), u"# 台词。"_s},
        {LineRole::paren, u"¥"_s, QKeySequence(Qt::CTRL | Qt::Key_5), u"¥ （轻声）"_s},
        {LineRole::transition, u"【】"_s, QKeySequence(Qt::CTRL | Qt::Key_6), u"【切至】"_s},
        {LineRole::subtitle, u"%"_s, QKeySequence(Qt::CTRL | Qt::Key_7), u"% 屏幕文字"_s},
        {LineRole::note, u"//"_s, QKeySequence(Qt::CTRL | Qt::Key_8), u"// 备注"_s},
    }};
    return markers;
}

std::optional<int> formatMarkerRow(std::optional<LineRole> role)
{
    if (!role)
        return std::nullopt;
    const auto& markers = formatMarkers();
    const auto found =
        std::find_if(markers.cbegin(), markers.cend(), [&](const FormatMarker& marker) { return marker.role == *role; });
    if (found == markers.cend())
        return std::nullopt;
    // Dialogue is the fourth entry and gives 3.
    return int(found - markers.cbegin());
}

}
