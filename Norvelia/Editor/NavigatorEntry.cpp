/*
 * Maps between row kinds and tag kinds, compares rows, and words the texts a row shows. The two
 * comparisons serve different ends: showsSameAs asks whether a row would be drawn alike,
 * isSameItemAs whether it stands for the same thing even if its count changed.
 */
#include "Norvelia/Editor/NavigatorEntry.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

std::optional<ScriptEntityKind> navigatorTagKind(NavigatorEntryKind kind)
{
    switch (kind) {
    case NavigatorEntryKind::taggedCharacter:
        return ScriptEntityKind::character;
    case NavigatorEntryKind::taggedProp:
        return ScriptEntityKind::prop;
    case NavigatorEntryKind::taggedScene:
        return ScriptEntityKind::scene;
    case NavigatorEntryKind::episode:
    case NavigatorEntryKind::scene:
    case NavigatorEntryKind::character:
        break;
    }
    return std::nullopt;
}

NavigatorEntryKind navigatorTaggedKind(ScriptEntityKind kind)
{
    switch (kind) {
    case ScriptEntityKind::character:
        return NavigatorEntryKind::taggedCharacter;
    case ScriptEntityKind::prop:
        return NavigatorEntryKind::taggedProp;
    case ScriptEntityKind::scene:
        // Scene leaves the switch for the return below, so the function has a value on every path.
        break;
    }
    return NavigatorEntryKind::taggedScene;
}

bool NavigatorEntry::showsSameAs(const NavigatorEntry& other) const
{
    return number == other.number && title == other.title && kind == other.kind && count == other.count;
}

bool NavigatorEntry::isSameItemAs(const NavigatorEntry& other) const
{
    if (kind != other.kind)
        return false;
    // Scene headings can repeat a title, so the number tells them apart: scene 03 is still the
    // same item after its heading is reworded, but not once a scene inserted before it makes it
    // 04.
    return kind == NavigatorEntryKind::scene ? number == other.number : title == other.title;
}

namespace {

}

QString navigatorPositionText(const NavigatorEntry& entry)
{
    if (entry.kind == NavigatorEntryKind::character)
        return u"共 "_s + QString::number(entry.count) + u" 场"_s;
    if (!entry.isTagged())
        return {};
    // A tagged name stays listed when the text no longer contains it, so zero gets its own
    // wording.
    if (entry.count == 0)
        return u"正文未出现"_s;
    return u"共 "_s + QString::number(entry.count) + u" 处"_s;
}

QString navigatorTooltip(const NavigatorEntry& entry)
{
    const QString count = QString::number(entry.count);
    switch (entry.kind) {
    case NavigatorEntryKind::character:
        return entry.title + u" · 共出场 "_s + count + u" 场 · 点击跳到下一场"_s;
    case NavigatorEntryKind::scene:
        return (entry.number.isEmpty() ? QString() : u"第 "_s + entry.number + u" 场"_s) + u"，"_s + entry.title;
    case NavigatorEntryKind::episode:
        return entry.title;
    case NavigatorEntryKind::taggedCharacter:
    case NavigatorEntryKind::taggedProp:
    case NavigatorEntryKind::taggedScene:
        break;
    }
    // The three tagged kinds alone reach this point, which is why the optional from
    // navigatorTagKind can be dereferenced.
    return entry.title + u"（"_s + scriptEntityKindTitle(*navigatorTagKind(entry.kind)) + u"）· 正文共 "_s + count
        + u" 处 · 右键可取消标记"_s;
}

}
