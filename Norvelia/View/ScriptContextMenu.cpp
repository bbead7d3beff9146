/*
 * Builds the secondary-click menu from the view's state. make first settles the selection, then
 * adds the tag, role, formatting and clipboard entries that suit it. Ticks and titles are fixed
 * while the menu is built, whereas the actions reach the view later, when triggered. Their
 * handlers therefore hold copies of the name or role, and connections with the view as receiver or
 * context end with it.
 */
#include "Norvelia/View/ScriptContextMenu.h"

#include "Norvelia/View/ScriptTextView.h"

#include <QMenu>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia::ScriptContextMenu {

namespace {

// Both limits count user-perceived characters, not UTF-16 units, so a name with characters outside
// the basic plane is not cut short early.
constexpr qsizetype longestTaggedName = 24;
constexpr qsizetype longestShownName = 12;

qsizetype graphemeCount(const QString& text)
{
    qsizetype count = 0;
    // The finder starts at 0 and returns -1 once past the end, so each step is one character: a
    // letter with a combining accent counts once, and an empty text gives 0.
    for (QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text); graphemes.toNextBoundary() >= 0;)
        ++count;
    return count;
}

// The offset where the text's first `count` user-perceived characters end.
qsizetype graphemeEnd(const QString& text, qsizetype count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype seen = 0; seen < count; ++seen) {
        const qsizetype next = graphemes.toNextBoundary();
        // A text with fewer characters than asked for is taken whole.
        if (next < 0)
            return text.size();
        end = next;
    }
    return end;
}

struct RoleItem {
    LineRole role;
    QString title;
};

const QList<RoleItem>& roleItems()
{
    static const QList<RoleItem> items = {
        {LineRole::scene, u"!  场景"_s},       {LineRole::action, u"+  动作"_s},
        {LineRole::character, u"@  人物"_s},   {LineRole::dialogue, u"#  台词"_s},
        {LineRole::paren, u"¥  指示"_s},       {LineRole::transition, u"【】 转场"_s},
        {LineRole::subtitle, u"%  字幕"_s},    {LineRole::note, u"// 备注"_s},
    };
    return items;
}

void addTagItems(QMenu& menu, ScriptTextView& view, TextRange chosen)
{
    // Without a selection there is no name to tag, and a range reaching past the text is refused
    // before it is cut out.
    if (chosen.length <= 0 || chosen.end() > view.scriptDocument()->textLength())
        return;
    const QString name = view.toRawText().mid(chosen.location, chosen.length).trimmed();
    const qsizetype characters = graphemeCount(name);
    // A selection of nothing but spaces is trimmed to zero characters, and one that spans lines is
    // no name; neither gets tag entries.
    if (characters <= 0 || characters > longestTaggedName || name.contains(u'\n') || name.contains(u'\r'))
        return;
    // A name of 15 characters shows its first 12 and an ellipsis. left() counts UTF-16 units, so
    // the cut goes through graphemeEnd to avoid splitting a character. The actions below still
    // carry the full name.
    const QString shown =
        characters <= longestShownName ? name : name.left(graphemeEnd(name, longestShownName)) + u"…"_s;
    std::optional<ScriptEntityKind> tagged;
    for (const ScriptEntity& entity : view.taggedEntities()) {
        if (ScriptEntity::namesEqual(entity.name, name)) {
            tagged = entity.kind;
            break;
        }
    }
    for (ScriptEntityKind kind : allScriptEntityKinds) {
        QAction* tag = menu.addAction(u"设为"_s + scriptEntityKindTitle(kind) + u"「"_s + shown + u"」"_s);
        tag->setCheckable(true);
        // An empty optional equals no kind, so an untagged name has no tick.
        tag->setChecked(tagged == kind);
        QObject::connect(tag, &QAction::triggered, &view, [&view, name, kind] { emit view.onTagEntity(name, kind); });
    }
    // Removing a tag is offered only for a name that has one, and is sent through the same signal
    // with no kind.
    if (tagged) {
        QAction* untag = menu.addAction(u"取消「"_s + shown + u"」的标记"_s);
        QObject::connect(untag, &QAction::triggered, &view,
                         [&view, name] { emit view.onTagEntity(name, std::nullopt); });
    }
    menu.addSeparator();
}

void addRoleItems(QMenu& menu, ScriptTextView& view, TextRange chosen)
{
    std::optional<LineRole> current;
    // With an outdated index the line found could be a different one, so no role is ticked then;
    // the entries themselves are still offered.
    if (const std::optional<ScriptIndex>& index = view.styledIndex(); index && view.isStyledIndexCurrent()) {
        if (const std::optional<ScriptLine> line = index->line(chosen.location))
            current = line->role;
    }
    for (const RoleItem& item : roleItems()) {
        QAction* role = menu.addAction(item.title);
        role->setCheckable(true);
        role->setChecked(current == item.role);
        const LineRole target = item.role;
        QObject::connect(role, &QAction::triggered, &view, [&view, target] { view.applyLineRole(target); });
    }
    menu.addSeparator();
}

}

QMenu* make(ScriptTextView& view, QPoint position)
{
    const qsizetype length = view.scriptDocument()->textLength();
    const qsizetype clicked = view.cursorForPosition(position).position();
    const TextRange selection = view.selectionRange();
    // Both edges count as inside: with a selection from 5 to 9, clicks at 5 and 9 keep it, while 4
    // and 10 move the caret. Without a selection the caret goes to the click.
    if (clicked <= length && (selection.length == 0 || clicked > selection.end() || clicked < selection.location)) {
        view.selectRange(TextRange{clicked, 0});
        view.refreshActiveLine();
    }
    // The view is the parent, so a menu the caller has not deleted goes with the view.
    auto* menu = new QMenu(&view);
    // Read again, since the click may just have replaced the selection; it is then empty, and no
    // tag entries appear.
    const TextRange chosen = view.selectionRange();
    addTagItems(*menu, view, chosen);
    if (!view.isNoteMode())
        addRoleItems(*menu, view, chosen);
    QObject::connect(menu->addAction(u"切换加粗 (**文字**)"_s), &QAction::triggered, &view,
                     &ScriptTextView::toggleBold);
    if (view.isNoteMode())
        QObject::connect(menu->addAction(u"切换备注"_s), &QAction::triggered, &view, &ScriptTextView::toggleNote);
    menu->addSeparator();
    QObject::connect(menu->addAction(u"剪切"_s), &QAction::triggered, &view, &QTextEdit::cut);
    QObject::connect(menu->addAction(u"复制"_s), &QAction::triggered, &view, &QTextEdit::copy);
    QObject::connect(menu->addAction(u"粘贴"_s), &QAction::triggered, &view, &QTextEdit::paste);
    QObject::connect(menu->addAction(u"全选"_s), &QAction::triggered, &view, &ScriptTextView::selectWholeText);
    return menu;
}

}
