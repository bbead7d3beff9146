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

ScriptFindBar::ScriptFindBar(ScriptTextView* view, QWidget* parent)
    : QWidget(parent)
    , view(view)
    , searchField(new QLineEdit(this))
    , replacementField(new QLineEdit(this))
    , countLabel(new QLabel(this))
    , replaceRow(new QWidget(this))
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
    replaceRow->hide();
    hide();

    connect(searchField, &QLineEdit::textEdited, this, [this] {
        if (this->view)
            findFrom(this->view->textCursor().selectionStart(), false);
        refreshCount();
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
    if (!view)
        return;
    connect(view, &ScriptTextView::charactersEdited, this, [this] {
        // The match waited for moved or went with the edit.
        waitingMatch.reset();
        if (isVisible())
            refreshCount();
    });
    ScriptTextDocument* text = view->scriptDocument();
    connect(text, &ScriptTextDocument::textAppended, this, &ScriptFindBar::selectAppendedMatch);
    connect(text, &ScriptTextDocument::textLoaded, this, [this] { waitingMatch.reset(); });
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
    refreshCount();
}

void ScriptFindBar::showReplace()
{
    showFind();
    replaceRow->show();
}

void ScriptFindBar::findNext()
{
    if (view)
        findFrom(view->textCursor().selectionEnd(), false);
}

void ScriptFindBar::findPrevious()
{
    if (view)
        findFrom(view->textCursor().selectionStart(), true);
}

bool ScriptFindBar::findFrom(int position, bool isBackward)
{
    waitingMatch.reset();
    const QString needle = searchField->text();
    if (!view || needle.isEmpty() || needle.contains(u'\n'))
        return false;
    const QString text = view->toRawText();
    qsizetype found = isBackward ? (position > 0 ? text.lastIndexOf(needle, position - 1, Qt::CaseInsensitive) : -1)
                                 : text.indexOf(needle, position, Qt::CaseInsensitive);
    if (found < 0) {
        // Around the end (or the start) of the text.
        found = isBackward ? text.lastIndexOf(needle, -1, Qt::CaseInsensitive)
                           : text.indexOf(needle, 0, Qt::CaseInsensitive);
    }
    if (found < 0)
        return false;
    const TextRange match{found, needle.size()};
    if (match.end() > view->scriptDocument()->textLength())
        waitingMatch = match;
    else
        selectMatch(match);
    return true;
}

void ScriptFindBar::selectMatch(TextRange match)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(int(match.location));
    cursor.setPosition(int(match.end()), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

void ScriptFindBar::selectAppendedMatch()
{
    if (!view || !waitingMatch || waitingMatch->end() > view->scriptDocument()->textLength())
        return;
    selectMatch(*std::exchange(waitingMatch, std::nullopt));
}

int ScriptFindBar::matchCount() const
{
    const QString needle = searchField->text();
    if (!view || needle.isEmpty() || needle.contains(u'\n'))
        return 0;
    const QString text = view->toRawText();
    int count = 0;
    for (qsizetype found = text.indexOf(needle, 0, Qt::CaseInsensitive); found >= 0;
         found = text.indexOf(needle, found + needle.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

QString ScriptFindBar::matchCountText() const
{
    if (searchField->text().isEmpty())
        return {};
    const int count = matchCount();
    return count == 0 ? u"无匹配"_s : u"%1 处匹配"_s.arg(count);
}

void ScriptFindBar::refreshCount()
{
    countLabel->setText(matchCountText());
}

void ScriptFindBar::replaceCurrent()
{
    if (!view)
        return;
    const QTextCursor cursor = view->textCursor();
    if (cursor.hasSelection() && cursor.selectedText().compare(searchField->text(), Qt::CaseInsensitive) == 0) {
        const TextRange range{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        const QString replacement = replacementField->text();
        view->applyTextEdit(TextEdit{range, replacement, TextRange{range.location + replacement.size(), 0}});
    }
    findNext();
    refreshCount();
}

void ScriptFindBar::replaceAll()
{
    const QString needle = searchField->text();
    if (!view || needle.isEmpty())
        return;
    showWholeText();
    // One edit from the first match to the last, so the whole replacement is one undo step.
    QList<TextRange> matches;
    for (QTextCursor found = view->document()->find(needle, 0); !found.isNull();
         found = view->document()->find(needle, found))
        matches.append(TextRange{found.selectionStart(), found.selectionEnd() - found.selectionStart()});
    if (matches.isEmpty())
        return;
    const QString text = view->toRawText();
    const QString replacement = replacementField->text();
    const qsizetype start = matches.first().location;
    QString span;
    qsizetype at = start;
    for (const TextRange& match : std::as_const(matches)) {
        span += text.mid(at, match.location - at) + replacement;
        at = match.end();
    }
    view->applyTextEdit(TextEdit{TextRange{start, at - start}, span, TextRange{start + span.size(), 0}});
    refreshCount();
}

void ScriptFindBar::showWholeText() const
{
    view->showWholeText();
}

void ScriptFindBar::hideEvent(QHideEvent* event)
{
    waitingMatch.reset();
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
