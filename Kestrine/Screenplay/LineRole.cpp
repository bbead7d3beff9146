#include "Screenplay/LineRole.h"

namespace {

struct RoleNames {
    const char16_t* rawValue;
    const char16_t* title;
};

constexpr RoleNames roleNames[] = {
    {u"episode", u"单集"},  {u"scene", u"场景"},      {u"action", u"动作"},   {u"character", u"人物"},
    {u"dialogue", u"台词"}, {u"paren", u"指示"},      {u"transition", u"转场"}, {u"subtitle", u"字幕"},
    {u"note", u"备注"},     {u"pagebreak", u"分页"}, {u"meta", u"封面"},     {u"blank", u"空行"},
};

const RoleNames& namesOf(LineRole role)
{
    return roleNames[static_cast<int>(role)];
}

}

QString rawValue(LineRole role)
{
    return QString::fromUtf16(namesOf(role).rawValue);
}

QString title(LineRole role)
{
    return QString::fromUtf16(namesOf(role).title);
}

std::optional<LineRole> lineRoleFromRawValue(QStringView rawValue)
{
    for (LineRole role : allLineRoles) {
        if (rawValue == QStringView(namesOf(role).rawValue))
            return role;
    }
    return std::nullopt;
}
