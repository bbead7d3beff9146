#pragma once

#include "Kestrine/Editing/MatchScan.h"
#include "Kestrine/Foundation/TextRange.h"
#include "Norvelia/View/IdleWork.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <optional>

class QLabel;
class QLineEdit;

namespace Norvelia {

class ScriptTextView;

// The find and replace bar of a script view: searches as the author types (case-insensitive, wrapping
// around the end of the text), tells how many matches there are, and replaces one match or all of them,
// each as one undo step. Escape closes it and gives the keys back to the view. It searches the whole text,
// the part of a long one still waiting to be appended included. A match in that part is selected once the
// view's appending, hurried meanwhile, has brought it in: appended at once, megabytes of text would freeze
// the window for seconds. Replacing every match waits for the rest of the text the same way. Searching and
// counting look at a stretch of the text at a time, the first right away and the rest in the idle turns of
// the view's document, so that a key in a long manuscript never waits for a search of all of it.
class ScriptFindBar : public QWidget {
    Q_OBJECT

public:
    // `view` holds the text to search, in its document's idle turns.
    explicit ScriptFindBar(ScriptTextView* view, QWidget* parent = nullptr);

    void showFind();
    void showReplace();
    void findNext();
    void findPrevious();
    void replaceCurrent();
    void replaceAll();

    QLineEdit* findField() const { return searchField; }
    QLineEdit* replaceField() const { return replacementField; }
    // "3 处匹配", "无匹配", or nothing for an empty search and while the matches are being counted.
    QString matchCountText() const;
    // How many starting places of the text a search looks at between two checks of its budget.
    void setScanStretch(qsizetype places) { scanStretch = std::max<qsizetype>(places, 1); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Looks for the next match from `position` (backwards with `isBackward`), wrapping around, and selects
    // it once found, or waits for it to be appended. The first stretch is searched within `budget`.
    void findFrom(qsizetype position, bool isBackward, const SliceBudget& budget);
    bool findSlice(const SliceBudget& budget);
    void selectMatch(Kestrine::TextRange match);
    // Selects the match waited for once the text through it is in.
    void selectAppendedMatch();
    // Counts the matches again in the idle turns; the count shown stays until then.
    void refreshCount();
    // Counts the matches of a new search, the first stretch within `budget`; nothing shows until the end.
    void countAnew(const SliceBudget& budget);
    bool countSlice(const SliceBudget& budget);
    // Scans the view's text on while the budget lasts; true once `scan` is done.
    bool scanOn(Kestrine::MatchScan& scan, const SliceBudget& budget) const;
    // What an author's action may spend at once before the rest goes to the idle turns.
    SliceBudget actionBudget() const;
    // The search text, or none when nothing can match it.
    std::optional<QString> searchText() const;
    // Replaces every match of `needle` in the whole text by `replacement`, as one edit.
    void replaceEveryMatch(const QString& needle, const QString& replacement);

    QPointer<ScriptTextView> view;
    IdleTurns& turns;
    QLineEdit* searchField;
    QLineEdit* replacementField;
    QLabel* countLabel;
    QWidget* replaceRow;
    // The match to be selected once the text through it is appended.
    std::optional<Kestrine::TextRange> waitingMatch;
    // The searches under way: each goes on in its idle work while the text stays as it was when it began.
    std::optional<Kestrine::MatchScan> finding;
    std::optional<Kestrine::MatchScan> counting;
    IdleWork findingSteps;
    IdleWork countingSteps;
    qsizetype scanStretch = 1 << 18;
};

}
