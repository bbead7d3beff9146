/*
 * Turns a script index into the rows of a tabbed, filterable list, and chosen rows into requests
 * to jump. update() numbers each request and works out its lists in place or on the builder
 * thread; both ways end in showLists(), which drops all but the newest request's result. From
 * there applyFilter() fills the model from the lists, the tab and the filter text, as it also does
 * when either of the last two changes. Chosen rows leave through onReveal, and updatingSelection
 * keeps selections made by the code itself off that path.
 */
#include "Norvelia/Editor/SceneNavigator.h"

#include "Norvelia/Editor/NavigationListView.h"
#include "Norvelia/Editor/NavigatorModel.h"
#include "Norvelia/Editor/OutlineTabControl.h"
#include "Norvelia/Editor/SoftSearchContainer.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AdaptivePaletteRoles.h"
#include "Norvelia/Kit/ShortcutText.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <array>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Indexed by tab number, so the order must match SceneNavigator::Tab; the same holds for
// emptyTexts and navigatorTabs().
constexpr std::array<const char16_t*, 3> placeholders = {u"查找场次", u"查找人物", u"查找道具"};
constexpr std::array<const char16_t*, 3> emptyTexts = {
    u"场景行或标记的场景会出现在这里",
    u"输入 @人物名 或右键选中文字「设为人物」",
    u"选中正文文字右键「设为道具」即可收录",
};

QList<OutlineTabControl::Tab> navigatorTabs()
{
    const QString shortcut = shortcutText(QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    return {
        {u"场次"_s, {u"场次清单"_s, u"按场次与标记场景快速定位正文 · "_s + shortcut + u" 显隐右侧栏"_s, shortcut}},
        {u"人物"_s, {u"人物清单"_s, u"显示剧本出场人物与手动标记人物，点击可顺序跳转"_s, shortcut}},
        {u"道具"_s, {u"道具清单"_s, u"显示选中文字右键「设为道具」收录的关键道具"_s, shortcut}},
    };
}

NavigatorLists listsFor(const NavigatorLists& previous, const ScriptIndex& index, const QString& text,
                        const QList<ScriptEntity>& taggedEntities)
{
    // Moving the previous rows is tried first; without a result the lists are built from the
    // index. Only the arguments are used, so update() can call this on either thread.
    std::optional<NavigatorLists> moved = movedNavigatorLists(previous, index, text, taggedEntities);
    return moved ? std::move(*moved) : NavigatorLists::build(index, text, taggedEntities);
}

}

SceneNavigator::SceneNavigator(QWidget* parent)
    : QWidget(parent)
    , tabs(new OutlineTabControl(navigatorTabs(), this))
    , searchBox(new SoftSearchContainer(this))
    , search(new QLineEdit(searchBox))
    , model(new NavigatorModel(this))
    , list(new NavigationListView(this))
    , empty(new QLabel(this))
{
    // Qt no longer clears the background first, so paintEvent() has to fill the whole exposed
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With one thread, builds run one after another; a superseded build still runs, and
    // showLists() drops its result.
    builder.setMaxThreadCount(1);
    builder.setObjectName(u"navigator"_s);
    connect(tabs, &OutlineTabControl::onSelect, this, &SceneNavigator::tabDidChange);
    tabs->setAccessibleName(u"导航分类"_s);

    search->setPlaceholderText(QString::fromUtf16(placeholders[0]));
    search->setFont(ViewFonts::systemFont(12));
    search->setFrame(false);
    search->setAttribute(Qt::WA_MacShowFocusRect, false);
    search->setAccessibleName(u"筛选场次、人物或道具"_s);
    connect(search, &QLineEdit::textChanged, this, &SceneNavigator::applyFilter);

    // setModel() installs a new selection model, so it has to come before the connection to
    // selectionModel() below.
    list->setModel(model);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    // A season's thousands of rows are measured a batch at a time, so a reload never holds up typing.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(200);
    list->setSpacing(0);
    list->setAccessibleName(u"剧本导航"_s);
    list->viewport()->setAutoFillBackground(false);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QAbstractItemView::clicked, this, &SceneNavigator::revealSelectedRow);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A click jumps through `clicked` alone, so one click jumps once.
        if (!list->isHandlingMouse())
            revealSelectedRow();
    });
    // Goes straight to revealNext(), so the jump starts from the caret and the selection plays no
    // part.
    connect(list, &NavigationListView::nextButtonClicked, this, [this](int row) {
        if (const NavigatorEntry* entry = model->entryAt(row))
            revealNext(*entry);
    });
    connect(list, &QWidget::customContextMenuRequested, this, &SceneNavigator::showContextMenu);

    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->setFont(ViewFonts::systemFont(12));

    followAdaptiveColors(*search, {{QPalette::Base, &AdaptivePalette::softFillColor()},
        {QPalette::Text, &AdaptivePalette::inkColor()},
        {QPalette::PlaceholderText, &AdaptivePalette::tertiaryInkColor()}});
    followAdaptiveColor(*empty, QPalette::WindowText, AdaptivePalette::secondaryInkColor());

    // Comes last because it reads the tab, field and model and fills the label: an empty navigator
    // already shows the first tab's hint.
    applyFilter();
}

SceneNavigator::~SceneNavigator() = default;

void SceneNavigator::update(const ScriptIndex& index, const QString& text, const QList<ScriptEntity>& taggedEntities)
{
    // Set before the rows arrive, so revealNext() searches the newest index even while older rows
    // still show.
    currentIndex = index;
    // Raised for updates done in place too: if request 4 is still in the builder when 5 is done
    // here, 4 comes back, differs from requestedUpdate and is dropped.
    const quint64 request = ++requestedUpdate;
    if (index.lines().size() <= longestIndexInPlace) {
        showLists(listsFor(lists, index, text, taggedEntities), request);
        return;
    }
    // The index, the text and the lists are shared read only; the destructor waits for the builder.
    builder.start([this, request, previous = lists, index, text, taggedEntities] {
        NavigatorLists built = listsFor(previous, index, text, taggedEntities);
        // Posted to the navigator's own thread, where the lists, the model and the selection are
        // changed; Qt discards the call if the navigator goes first.
        QMetaObject::invokeMethod(
            this,
            [this, request, built = std::move(built)]() mutable {
                showLists(std::move(built), request);
                // The caret's row was looked for among the rows before.
                syncSelection(currentCursorLocation);
            },
            Qt::QueuedConnection);
    });
}

void SceneNavigator::showLists(NavigatorLists built, quint64 request)
{
    // An outdated result also leaves shownUpdate alone, so hasRowsPending() stays true until the
    // newest one arrives.
    if (request != requestedUpdate)
        return;
    shownUpdate = request;
    lists = std::move(built);
    applyFilter();
}

int SceneNavigator::selectedTab() const
{
    return tabs->selectedIndex();
}

const QList<NavigatorEntry>& SceneNavigator::visibleEntries() const
{
    return model->entries();
}

int SceneNavigator::selectedRow() const
{
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Restores the selection by item identity, not by row number, since the item at row 12 may stand
// at row 3 once the filter narrows the list.
void SceneNavigator::applyFilter()
{
    const int tab = selectedTab();
    const QList<NavigatorEntry>& source =
        tab == scenesTab ? lists.scenes : tab == charactersTab ? lists.characters : lists.props;
    QList<NavigatorEntry> result = filteredNavigatorEntries(source, search->text());
    // Read now, because result is moved into the model below.
    const bool isEmpty = result.isEmpty();
    {
        // Covers the reload as well as the reselection: a selection change from either would
        // otherwise jump the text.
        const QScopedValueRollback guard(updatingSelection, true);
        const NavigatorEntry* selected = model->entryAt(selectedRow());
        // Copied, because setEntries() may replace the rows that the pointer refers to.
        const std::optional<NavigatorEntry> selectedItem = selected ? std::optional(*selected) : std::nullopt;
        if (model->setEntries(std::move(result)) && selectedItem) {
            const QList<NavigatorEntry>& rows = model->entries();
            const auto same = std::find_if(rows.cbegin(), rows.cend(),
                                           [&](const NavigatorEntry& row) { return row.isSameItemAs(*selectedItem); });
            if (same != rows.cend())
                selectRow(int(same - rows.cbegin()));
        }
    }

    const int emptyTab = std::min(tab, int(propsTab));
    // A filter of spaces alone counts as none here, so an empty tab then shows its own hint
    // instead of the text for no match.
    empty->setText(search->text().trimmed().isEmpty() ? QString::fromUtf16(emptyTexts[size_t(emptyTab)])
                                                      : u"没有匹配项"_s);
    empty->setVisible(isEmpty);
    placeEmptyLabel();
}

void SceneNavigator::tabDidChange(int tab)
{
    {
        // Clearing the field would run applyFilter() through textChanged; blocked, it runs once,
        // at the end.
        const QSignalBlocker blocker(search);
        search->clear();
    }
    search->setPlaceholderText(QString::fromUtf16(placeholders[size_t(std::min(tab, int(propsTab)))]));
    applyFilter();
}

void SceneNavigator::revealSelectedRow()
{
    if (updatingSelection)
        return;
    if (const NavigatorEntry* entry = model->entryAt(selectedRow()))
        revealEntry(*entry);
}

void SceneNavigator::revealEntry(const NavigatorEntry& entry)
{
    if (entry.isHeading()) {
        emit onReveal(entry.location);
        return;
    }
    revealNext(entry);
}

void SceneNavigator::revealNext(const NavigatorEntry& entry)
{
    std::optional<TextRange> target;
    // A character is looked up by title in the index, another tagged row in its own occurrences.
    // If neither gives a place, nothing is emitted.
    if (entry.kind == NavigatorEntryKind::character) {
        if (const auto next = currentIndex.nextAppearance(entry.title, currentCursorLocation))
            target = next->appearance.range;
    } else if (entry.isTagged()) {
        target = nextOccurrenceAfter(entry.occurrences, currentCursorLocation);
    }
    if (!target)
        return;
    // Makes repeated presses advance: with occurrences at 10, 50 and 90 and the caret at 10, they
    // go to 50, then 90. Stored before the signal, so a receiver that calls syncSelection() has
    // the last word.
    currentCursorLocation = target->location;
    emit onReveal(*target);
}

void SceneNavigator::syncSelection(qsizetype cursorLocation)
{
    // Recorded even when the selection stays as it is, since revealNext() starts from it on every
    // tab.
    currentCursorLocation = cursorLocation;
    if (selectedTab() != scenesTab || !search->text().isEmpty())
        return;
    const std::optional<int> row = navigatorHeadingRow(model->entries(), cursorLocation);
    // No heading and no selected row both read as -1. Returning on equality also spares the list a
    // scroll while the caret moves within one scene.
    if (row.value_or(-1) == selectedRow())
        return;
    const QScopedValueRollback guard(updatingSelection, true);
    selectRow(row);
}

// Both callers hold updatingSelection; without it the change would come back through
// revealSelectedRow() and jump the text.
void SceneNavigator::selectRow(std::optional<int> row)
{
    if (!row) {
        list->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model->index(*row);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

std::unique_ptr<QMenu> SceneNavigator::contextMenu(int row)
{
    const NavigatorEntry* entry = model->entryAt(row);
    if (!entry || !entry->isTagged())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    // A copy for the action, since the entry belongs to the model and its rows may change while
    // the menu is open.
    const QString name = entry->title;
    menu->addAction(u"取消「"_s + name + u"」的标记"_s, this, [this, name] {
        emit onRemoveEntityTag(name);
    });
    return menu;
}

void SceneNavigator::showContextMenu(const QPoint& position)
{
    const std::unique_ptr<QMenu> menu = contextMenu(list->indexAt(position).row());
    if (menu)
        menu->exec(list->viewport()->mapToGlobal(position));
}

void SceneNavigator::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), AdaptivePalette::panelBackgroundColor().in(palette()));
}

void SceneNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tabs->setGeometry(14, 16, std::max(width() - 28, 0), 28);
    // QRect::bottom() is top + height - 1, hence the + 1. The tabs span 16 to 44, the box starts
    // at 55 and ends at 81, and the list starts at 93; in a height of 600 it gets 497.
    searchBox->setGeometry(14, tabs->geometry().bottom() + 1 + 11, tabs->width(), 26);
    const int fieldHeight = search->sizeHint().height();
    search->setGeometry(6, (searchBox->height() - fieldHeight) / 2, std::max(searchBox->width() - 12, 0), fieldHeight);
    const int listTop = searchBox->geometry().bottom() + 1 + 12;
    list->setGeometry(8, listTop, std::max(width() - 16, 0), std::max(height() - 10 - listTop, 0));
    placeEmptyLabel();
}

// Needed after a resize and after a new text, as the wrapped height depends on both.
void SceneNavigator::placeEmptyLabel()
{
    const int labelWidth = std::max(width() - 30, 0);
    empty->setGeometry(15, list->geometry().top() + 28, labelWidth, empty->heightForWidth(labelWidth));
}

}
