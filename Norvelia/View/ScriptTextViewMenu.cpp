// The secondary-click menu of the script view: tagging the selected name, the caret line's role, bold and
// note toggles, and the clipboard.

#include "Norvelia/View/ScriptTextView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

constexpr qsizetype longestTaggedName = 24;
constexpr qsizetype longestShownName = 12;

// Counts by grapheme because QString's size counts UTF-16 units: an "e" followed by a combining
// accent has size 2 but counts as 1. An empty text gives 0, as the finder has no boundary to move
// to.
qsizetype graphemeCount(const QString& text)
{
    qsizetype count = 0;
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
        // A text with fewer than `count` characters ends at its own size, so the result can go
        // straight to left().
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

}

QMenu* ScriptTextView::makeContextMenu(QPoint position)
{
    const qsizetype length = textDocument->textLength();
    const qsizetype clicked = cursorForPosition(position).position();
    const TextRange selection = selectionRange();
    // A click inside the selection or at either edge keeps it, so the menu acts on what was
    // selected; a click elsewhere moves the caret there first. With location 5 and length 4, a
    // click at 9 keeps the selection and one at 10 drops it.
    if (clicked <= length && (selection.length == 0 || clicked > selection.end() || clicked < selection.location)) {
        selectRange(TextRange{clicked, 0});
        refreshActiveLine();
    }
    auto* menu = new QMenu(this);
    // Read again because selectRange may just have replaced the selection with a bare caret, which
    // then gets no tagging items.
    const TextRange chosen = selectionRange();

    // Tagging the selected name.
    if (chosen.length > 0 && chosen.end() <= length) {
        // Spaces and line breaks at the ends are trimmed off, so selecting a name together with
        // its line break still offers tagging.
        const QString name = toRawText().mid(chosen.location, chosen.length).trimmed();
        const qsizetype characters = graphemeCount(name);
        // A selection of nothing but whitespace trims to a count of 0 and is turned away here, as
        // is one that spans lines.
        if (characters > 0 && characters <= longestTaggedName && !name.contains(u'\n') && !name.contains(u'\r')) {
            // Only the label is shortened: a name of 20 characters shows its first 12 and an
            // ellipsis, while the actions pass on the whole name. Cutting at a grapheme's end
            // keeps a surrogate pair or an accented letter whole.
            const QString shown = characters <= longestShownName
                                      ? name
                                      : name.left(graphemeEnd(name, longestShownName)) + u"…"_s;
            std::optional<ScriptEntityKind> tagged;
            for (const ScriptEntity& entity : std::as_const(entities)) {
                if (ScriptEntity::namesEqual(entity.name, name)) {
                    tagged = entity.kind;
                    break;
                }
            }
            for (ScriptEntityKind kind : allScriptEntityKinds) {
                QAction* tag = menu->addAction(u"设为"_s + scriptEntityKindTitle(kind) + u"「"_s + shown + u"」"_s);
                tag->setCheckable(true);
                // While `tagged` is empty it equals no kind, so an untagged name leaves each of
                // these items unchecked.
                tag->setChecked(tagged == kind);
                connect(tag, &QAction::triggered, this, [this, name, kind] {
                    if (onTagEntity)
                        onTagEntity(name, kind);
                });
            }
            if (tagged) {
                QAction* untag = menu->addAction(u"取消「"_s + shown + u"」的标记"_s);
                // Removing a tag goes through the same callback as setting one, with no kind
                // given.
                connect(untag, &QAction::triggered, this, [this, name] {
                    if (onTagEntity)
                        onTagEntity(name, std::nullopt);
                });
            }
            menu->addSeparator();
        }
    }

    // The role of the caret's line.
    if (!noteMode) {
        std::optional<LineRole> current;
        // An index made for another state of the text would give the role of the wrong line, so
        // then no role is checked, though the roles can still be applied.
        if (shownIndex && isIndexOfText(*shownIndex)) {
            // With a selection over several lines, the check mark shows the role of the line where
            // it starts.
            if (const std::optional<ScriptLine> line = shownIndex->line(chosen.location))
                current = line->role;
        }
        for (const RoleItem& item : roleItems()) {
            QAction* role = menu->addAction(item.title);
            role->setCheckable(true);
            role->setChecked(current == item.role);
            const LineRole target = item.role;
            connect(role, &QAction::triggered, this, [this, target] { applyLineRole(target); });
        }
        menu->addSeparator();
    }

    connect(menu->addAction(u"切换加粗 (**文字**)"_s), &QAction::triggered, this, &ScriptTextView::toggleBold);
    if (noteMode)
        connect(menu->addAction(u"切换备注"_s), &QAction::triggered, this, &ScriptTextView::toggleNote);
    menu->addSeparator();
    connect(menu->addAction(u"剪切"_s), &QAction::triggered, this, &QTextEdit::cut);
    connect(menu->addAction(u"复制"_s), &QAction::triggered, this, &QTextEdit::copy);
    connect(menu->addAction(u"粘贴"_s), &QAction::triggered, this, &QTextEdit::paste);
    connect(menu->addAction(u"全选"_s), &QAction::triggered, this, &ScriptTextView::selectWholeText);
    return menu;
}

void ScriptTextView::contextMenuEvent(QContextMenuEvent* event)
{
    dismissCandidates();
    QMenu* menu = makeContextMenu(event->pos());
    // exec returns only once the menu has closed and the chosen action has run, so the menu can be
    // deleted right after it.
    menu->exec(event->globalPos());
    delete menu;
}

}
