/*
 * Provides a bar that finds, counts and replaces text in a script view without holding up the
 * window on long texts. An action creates a scan, runs it at once within a time budget, and leaves
 * the rest to idle steps; finding and counting are separate scans that go on independently. A
 * match found beyond the text appended so far is kept until the document has grown past it. A
 * change of the text, or hiding the bar, drops the searches under way, since their positions hold
 * only for the text they were scanned in.
 */
#include "Norvelia/View/ScriptFindBar.h"

#include "Norvelia/Kit/AfterFirstPaint.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

#include <utility>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

// The view must not be null here, as its document supplies the turns and signals; the methods that
// run later test it again. Both step objects take turns in the initialiser list, so turns has to
// be declared before them.
ScriptFindBar::ScriptFindBar(ScriptTextView* view, QWidget* parent)
    : QWidget(parent)
    , view(view)
    , turns(view->scriptDocument()->idleTurns())
    , searchField(new QLineEdit(this))
    , replacementField(new QLineEdit(this))
    , countLabel(new QLabel(this))
    , replaceRow(new QWidget(this))
    , findingSteps([this](const SliceBudget& budget) { return findSlice(budget); }, turns)
    , countingSteps([this](const SliceBudget& budget) { return countSlice(budget); }, turns)
{
    setObjectName(u"script.findBar"_s);
    searchField->setPlaceholderText(u"查找"_s);
    // The clear button's icon is looked up in the icon theme; the find bar opens only later, so the first
    // window does not wait for it.
    runAfterFirstPaint(*searchField, [this] { searchField->setClearButtonEnabled(true); });
    replacementField->setPlaceholderText(u"替换为"_s);
    auto* previous = new QPushButton(u"上一个"_s, this);
    auto* next = new QPushButton(u"下一个"_s, this);
    auto* close = new QPushButton(u"完成"_s, this);
    auto* replaceOne = new QPushButton(u"替换"_s, replaceRow);
    auto* replaceEvery = new QPushButton(u"全部替换"_s, replaceRow);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(searchField, 1);
    findRow->addWidget(countLabel);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(close);
    auto* replaceLayout = new QHBoxLayout(replaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->addWidget(replacementField, 1);
    replaceLayout->addWidget(replaceOne);
    replaceLayout->addWidget(replaceEvery);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->addLayout(findRow);
    rows->addWidget(replaceRow);
    // A child hidden explicitly stays hidden when its parent is shown, so showing the bar brings
    // up the find row alone.
    replaceRow->hide();
    hide();

    // Searching from the selection's start lets a match grow as its text is typed: with "ca"
    // selected at 10, typing "t" searches from 10 again and can keep "cat" there; from the end,
    // 12, it would be skipped. The search and the count share one budget, so a keystroke is not
    // charged twice.
    connect(searchField, &QLineEdit::textEdited, this, [this] {
        const SliceBudget budget = actionBudget();
        if (this->view)
            findFrom(this->view->textCursor().selectionStart(), false, budget);
        countAnew(budget);
    });
    connect(searchField, &QLineEdit::returnPressed, this, &ScriptFindBar::findNext);
    connect(next, &QPushButton::clicked, this, &ScriptFindBar::findNext);
    connect(previous, &QPushButton::clicked, this, &ScriptFindBar::findPrevious);
    connect(replaceOne, &QPushButton::clicked, this, &ScriptFindBar::replaceCurrent);
    connect(replaceEvery, &QPushButton::clicked, this, &ScriptFindBar::replaceAll);
    connect(close, &QPushButton::clicked, this, [this] {
        hide();
        if (this->view)
            this->view->setFocus();
    });
    ScriptTextDocument* text = view->scriptDocument();
    // The match searched for or waited for moved or went with the text.
    const auto textChanged = [this] {
        waitingMatch.reset();
        finding.reset();
        findingSteps.cancel();
        // The count shown stays until the new one is in, rather than blink at every key typed in the text.
        if (isVisible())
            refreshCount();
    };
    connect(view, &ScriptTextView::charactersEdited, this, textChanged);
    connect(text, &ScriptTextDocument::textLoaded, this, textChanged);
    connect(text, &ScriptTextDocument::textAppended, this, &ScriptFindBar::selectAppendedMatch);
}

void ScriptFindBar::showFind()
{
    replaceRow->hide();
    show();
    // A selection on one line is what the author wants to find.
    if (view && view->textCursor().hasSelection() && !view->textCursor().selectedText().contains(QChar::ParagraphSeparator))
        searchField->setText(view->textCursor().selectedText());
    searchField->setFocus();
    searchField->selectAll();
    // setText does not emit textEdited, so a search text taken from the selection is counted only
    // because of this call.
    countAnew(actionBudget());
}

void ScriptFindBar::showReplace()
{
    showFind();
    replaceRow->show();
}

void ScriptFindBar::findNext()
{
    if (view)
        findFrom(view->textCursor().selectionEnd(), false, actionBudget());
}

void ScriptFindBar::findPrevious()
{
    if (view)
        findFrom(view->textCursor().selectionStart(), true, actionBudget());
}

SliceBudget ScriptFindBar::actionBudget() const
{
    return SliceBudget(turns.clock(), IdleTurns::defaultBudget);
}

// Gives nothing when there is no view, or when the search text is empty or contains a line break.
// Callers take that as nothing to scan for.
std::optional<QString> ScriptFindBar::searchText() const
{
    const QString needle = searchField->text();
    if (!view || needle.isEmpty() || needle.contains(u'\n'))
        return std::nullopt;
    return needle;
}

void ScriptFindBar::findFrom(qsizetype position, bool isBackward, const SliceBudget& budget)
{
    // Dropped before the search text is checked, so that an earlier search cannot move the
    // selection after the field has become empty.
    waitingMatch.reset();
    finding.reset();
    findingSteps.cancel();
    const std::optional<QString> needle = searchText();
    if (!needle)
        return;
    finding = isBackward ? MatchScan::previousMatch(*needle, position) : MatchScan::nextMatch(*needle, position);
    findingSteps.runNow(budget);
}

bool ScriptFindBar::findSlice(const SliceBudget& budget)
{
    if (!view || !finding)
        return false;
    if (!scanOn(*finding, budget))
        return true;
    // Emptied before the match is used, so a further step finds no search and ends.
    const MatchScan done = *std::exchange(finding, std::nullopt);
    if (!done.match())
        return false;
    const TextRange match{*done.match(), done.searchText().size()};
    // The scan reads the view's raw text, which can reach past what the document holds. With 5000
    // characters in, a match at 4998 of length 3 ends at 5001 and waits; one ending at 5000 is
    // selected now.
    if (match.end() > view->scriptDocument()->textLength()) {
        waitingMatch = match;
        view->scriptDocument()->hurryAppendingThrough(match.end());
    } else
        selectMatch(match);
    return false;
}

// True once the scan is finished, false when the budget ran out first. The budget is tested after
// a stretch, so even a spent one lets the scan advance and a search cannot stall. The scan keeps
// its place between calls while the text is fetched anew, so it must be dropped when the text
// changes.
bool ScriptFindBar::scanOn(MatchScan& scan, const SliceBudget& budget) const
{
    const QString text = view->toRawText();
    while (scan.scan(text, scanStretch)) {
        if (budget.isSpent())
            return false;
    }
    return true;
}

void ScriptFindBar::selectMatch(TextRange match)
{
    // The anchor goes to the start and the caret to the end. The whole match must already be in
    // the document.
    QTextCursor cursor(view->document());
    cursor.setPosition(int(match.location));
    cursor.setPosition(int(match.end()), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

void ScriptFindBar::selectAppendedMatch()
{
    // An append may still fall short of the match's end; the match then goes on waiting for the
    // next one.
    if (!view || !waitingMatch || waitingMatch->end() > view->scriptDocument()->textLength())
        return;
    selectMatch(*std::exchange(waitingMatch, std::nullopt));
}

QString ScriptFindBar::matchCountText() const
{
    return countLabel->text();
}

void ScriptFindBar::refreshCount()
{
    counting.reset();
    countingSteps.cancel();
    // An empty field shows no count at all, while a search text that cannot be scanned for shows
    // that nothing matches.
    if (searchField->text().isEmpty()) {
        countLabel->clear();
        return;
    }
    const std::optional<QString> needle = searchText();
    if (!needle) {
        countLabel->setText(u"无匹配"_s);
        return;
    }
    counting = MatchScan::matchCount(*needle);
    countingSteps.schedule();
}

void ScriptFindBar::countAnew(const SliceBudget& budget)
{
    // The old count belongs to another search text, so it goes at once, unlike after an edit of
    // the text.
    countLabel->clear();
    refreshCount();
    countingSteps.runNow(budget);
}

bool ScriptFindBar::countSlice(const SliceBudget& budget)
{
    if (!view || !counting)
        return false;
    if (!scanOn(*counting, budget))
        return true;
    const qsizetype count = std::exchange(counting, std::nullopt)->count();
    countLabel->setText(count == 0 ? u"无匹配"_s : u"%1 处匹配"_s.arg(count));
    return false;
}

void ScriptFindBar::replaceCurrent()
{
    if (!view)
        return;
    const QTextCursor cursor = view->textCursor();
    // Replaces only when the selection is itself a match, ignoring case; otherwise the click just
    // moves to the next match, which a second click can replace.
    if (cursor.hasSelection() && cursor.selectedText().compare(searchField->text(), Qt::CaseInsensitive) == 0) {
        const TextRange range{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        const QString replacement = replacementField->text();
        view->applyTextEdit(TextEdit{range, replacement, TextRange{range.location + replacement.size(), 0}});
    }
    const SliceBudget budget = actionBudget();
    // Going on from the selection's end keeps a replacement that contains the search text, such as
    // "cat" to "cats", from being found again straight away.
    findFrom(view->textCursor().selectionEnd(), false, budget);
    countingSteps.runNow(budget);
}

// Both texts are copied at the click, so later typing in the fields does not alter a replacement
// that is waiting. The guarded pointer covers a bar destroyed before the callback runs.
void ScriptFindBar::replaceAll()
{
    const std::optional<QString> needle = searchText();
    if (!needle)
        return;
    // Replacing every match supersedes the match a search still waits for: selected when its text comes, it
    // would move the caret and so drop the replacement.
    waitingMatch.reset();
    finding.reset();
    findingSteps.cancel();
    // It edits the whole text: once what still waits to be appended after a load is in.
    view->runWithWholeText([bar = QPointer(this), needle = *needle, replacement = replacementField->text()] {
        if (bar)
            bar->replaceEveryMatch(needle, replacement);
    });
}

void ScriptFindBar::replaceEveryMatch(const QString& needle, const QString& replacement)
{
    if (!view)
        return;
    // One edit from the first match to the last, so the whole replacement is one undo step. The matches are
    // those the count finds, each after the end of the one before.
    qsizetype start = -1;
    qsizetype end = -1;
    QString span;
    {
        // Let go of before the edit: held while it is made, the text would be copied whole.
        const QString text = view->toRawText();
        for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(needle, end, Qt::CaseInsensitive)) {
            if (start < 0)
                start = end = at;
            // Copies the text between the last match and this one, which is empty for the first.
            // Replacing "1" by "22" in "a1b1c" builds "22", then "22b22", with start 1 and end 4:
            // three characters are replaced and the caret goes to 6.
            span += QStringView(text).mid(end, at - end);
            span += replacement;
            end = at + needle.size();
        }
    }
    if (start < 0)
        return;
    view->applyTextEdit(TextEdit{TextRange{start, end - start}, span, TextRange{start + span.size(), 0}});
    countingSteps.runNow(actionBudget());
}

void ScriptFindBar::hideEvent(QHideEvent* event)
{
    // The close button and Escape both come through here by hiding the bar. Counting starts again
    // from showFind.
    waitingMatch.reset();
    finding.reset();
    findingSteps.cancel();
    counting.reset();
    countingSteps.cancel();
    QWidget::hideEvent(event);
}

void ScriptFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        if (view)
            view->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

}
