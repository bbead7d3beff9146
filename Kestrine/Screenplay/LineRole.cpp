/*
 * Turns a line role into its stored name or its Chinese title, and a stored name back into its
 * role, all from one constant table.
 */
#include "Kestrine/Screenplay/LineRole.h"

#include "Kestrine/Foundation/RawValues.h"

namespace Kestrine {

namespace {

struct RoleNames {
    LineRole value;
    // Stored scripts carry this text, so changing it stops lineRoleFromRawValue from matching
    // names saved earlier.
    const char16_t* rawValue;
    const char16_t* title;
};

// Sized by allLineRoles, so a new role must join that list too: a thirteenth row alone does not
// compile.
constexpr std::array<RoleNames, allLineRoles.size()> roleNames = {{
    {LineRole::episode, u"episode", u"单集"},
    {LineRole::scene, u"scene", u"场景"},
    {LineRole::action, u"action", u"动作"},
    {LineRole::character, u"character", u"人物"},
    {LineRole::dialogue, u"dialogue", u"台词"},
    {LineRole::paren, u"paren", u"指示"},
    {LineRole::transition, u"transition", u"转场"},
    {LineRole::subtitle, u"subtitle", u"字幕"},
    {LineRole::note, u"note", u"备注"},
    {LineRole::pagebreak, u"pagebreak", u"分页"},
    {LineRole::meta, u"meta", u"封面"},
    {LineRole::blank, u"blank", u"空行"},
}};
// Swapping two rows, say scene and action, fails the build here.
static_assert(RawValues::isInDeclarationOrder(roleNames));

}

QString lineRoleRawValue(LineRole role)
{
    return RawValues::rawValue(roleNames, role);
}

QString roleTitle(LineRole role)
{
    return QString::fromUtf16(RawValues::entry(roleNames, role).title);
}

std::optional<LineRole> lineRoleFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(roleNames, rawValue);
}

}
