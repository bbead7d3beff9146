#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace Norvelia {

class ScriptTextView;

// The find and replace bar of a script view: searches as the author types (case-insensitive, wrapping
// around the end of the text), tells how many matches there are, and replaces one match or all of them,
// each as one undo step. Escape closes it and gives the keys back to the view. It searches the whole text,
// the part of a long one still waiting to be appended included. A match in that part is selected once the
// view's idle appending has brought it in: appended at once, megabytes of text would freeze the window for
// seconds.
class ScriptFindBar : public QWidget {
    Q_OBJECT

public:
    explicit ScriptFindBar(ScriptTextView* view, QWidget* parent = nullptr);

    void showFind();
    void showReplace();
    void findNext();
    void findPrevious();
    void replaceCurrent();
    void replaceAll();

    QLineEdit* findField() const { return searchField; }
    QLineEdit* replaceField() const { return replacementField; }
    // The number of matches of the search text in the view's text.
    int matchCount() const;
    // "3 处匹配", "无匹配" or nothing for an empty search.
    QString matchCountText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Selects the next match from `position` (backwards with `isBackward`), wrapping around, or waits for it
    // to be appended; false when there is none.
    bool findFrom(int position, bool isBackward);
    void selectMatch(Kestrine::TextRange match);
    // Selects the match waited for once the text through it is in.
    void selectAppendedMatch();
    void refreshCount();
    // Replacing every match edits the whole text: what still waits to be appended after a load goes in first.
    void showWholeText() const;

    QPointer<ScriptTextView> view;
    QLineEdit* searchField;
    QLineEdit* replacementField;
    QLabel* countLabel;
    QWidget* replaceRow;
    // The match to be selected once the text through it is appended.
    std::optional<Kestrine::TextRange> waitingMatch;
};

}
