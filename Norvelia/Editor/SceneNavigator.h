#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/Editor/NavigatorLists.h"

#include <QThreadPool>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;

namespace Norvelia {

class NavigationListView;
class NavigatorModel;
class OutlineTabControl;
class SoftSearchContainer;

// The right-hand panel of the editor window: on three tabs the manuscript's scenes (episode and scene
// headings, then the scenes the author tagged), its characters (found by the index, then tagged) and its
// tagged props, narrowed by a filter field. Choosing a row jumps the text view, through onReveal, to a
// heading or to the next appearance after the caret, wrapping to the first; on the scene tab the row of
// the scene holding the caret follows it. A right click on a tagged row offers to remove its tag.
//
// Each index the window applies moves the rows to their new positions, or rebuilds them when anything
// shown changed; the list reloads only when a shown field changed, and a reload keeps the selected item by
// identity. The rows of a long manuscript are worked out on a thread of the navigator's own, and the list
// shows them when they come back (unless a newer index came first). Selections the navigator makes itself
// never jump. Main thread only.
class SceneNavigator : public QWidget {
    Q_OBJECT

public:
    enum Tab { scenesTab, charactersTab, propsTab };

    explicit SceneNavigator(QWidget* parent = nullptr);
    ~SceneNavigator() override;

    // Takes a new index with the text it was built from and the document's tagged names; keeps the tab and
    // the filter.
    using QWidget::update;
    void update(const Kestrine::ScriptIndex& index, const QString& text, const QList<ScriptEntity>& taggedEntities);
    // The rows of an index of more lines than this are worked out off the main thread.
    void setLongestIndexInPlace(qsizetype lineCount) { longestIndexInPlace = lineCount; }
    // The rows of the last index still come.
    bool hasRowsPending() const { return shownUpdate != requestedUpdate; }
    // Follows the caret: on the unfiltered scene tab, selects the last heading at or before it.
    void syncSelection(qsizetype cursorLocation);

    int selectedTab() const;
    const QList<NavigatorEntry>& visibleEntries() const;
    // The selected row, or -1.
    int selectedRow() const;
    qsizetype cursorLocation() const { return currentCursorLocation; }

    // The context menu of a row: one item that removes the tag of a tagged row, none for any other row.
    std::unique_ptr<QMenu> contextMenu(int row);

    OutlineTabControl* tabControl() const { return tabs; }
    QLineEdit* filterField() const { return search; }
    NavigationListView* listView() const { return list; }
    QLabel* emptyLabel() const { return empty; }

signals:
    // Show and select this range of the text.
    void onReveal(Kestrine::TextRange range);
    // Remove the tag of this name.
    void onRemoveEntityTag(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showLists(NavigatorLists built, quint64 request);
    void applyFilter();
    void tabDidChange(int tab);
    void revealSelectedRow();
    void revealEntry(const NavigatorEntry& entry);
    void revealNext(const NavigatorEntry& entry);
    void selectRow(std::optional<int> row);
    void showContextMenu(const QPoint& position);
    void placeEmptyLabel();

    OutlineTabControl* const tabs;
    SoftSearchContainer* const searchBox;
    QLineEdit* const search;
    NavigatorModel* const model;
    NavigationListView* const list;
    QLabel* const empty;

    Kestrine::ScriptIndex currentIndex;
    qsizetype currentCursorLocation = 0;
    NavigatorLists lists;
    bool updatingSelection = false;
    // A season's index is done in place within a frame; fifty of them are not.
    qsizetype longestIndexInPlace = 100000;
    quint64 requestedUpdate = 0;
    quint64 shownUpdate = 0;
    // Last, so that a build still running finishes before anything it reports to goes.
    QThreadPool builder;
};

}
