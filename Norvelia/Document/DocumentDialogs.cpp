/*
 * Puts the document layer's questions to the author in two ways. Save locations, unsaved changes
 * and failure reports run a modal dialog with exec(), so the caller gets its result, or goes on,
 * only once the dialog is closed. A file changed outside is asked about without blocking: the call
 * returns at once and the choice arrives later through the callback. Where three answers are
 * offered, the index of the button picks the choice from an array, so button texts and choices
 * must stay in the same order.
 */
#include "Norvelia/Document/DocumentDialogs.h"

#include "Norvelia/Document/DocumentWindowHost.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Kit/ClickOnlyQuestion.h"
#include "Norvelia/Kit/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Null when no window has a widget; a Qt dialog without a parent then opens as a window of its
// own.
QWidget* dialogParent(const ManuscriptDocument& document)
{
    for (DocumentWindowHost* window : document.windows()) {
        if (QWidget* widget = window->documentWindowWidget())
            return widget;
    }
    return nullptr;
}

}

std::optional<QString> DocumentDialogs::chooseSaveLocation(ManuscriptDocument& document)
{
    QFileDialog dialog(dialogParent(document), u"存储文稿"_s);
    dialog.setNameFilter(u"文稿 (*.md *.markdown *.txt)"_s);
    dialog.setDefaultSuffix(u"md"_s);
    FileDialogs::prepare(dialog, FileDialogs::Kind::save, FileDialogs::startFolder(document.filePath()), u"存储"_s);
    // Proposes a name: an untitled document "未命名" gives "未命名.md", while one with a file keeps that
    // file's name and suffix.
    dialog.selectFile(document.filePath().isEmpty() ? document.displayName() + u".md"_s
                                                    : QFileInfo(document.filePath()).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

namespace {

// A warning over the document's window with three answers: the first is the default, the last is what
// Escape gives. Answers the index of the button clicked.
int askWithThreeAnswers(ManuscriptDocument& document, const QString& text, const QString& detail,
    const std::array<QString, 3>& answers)
{
    QMessageBox box(dialogParent(document));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(document.displayName());
    box.setText(text);
    box.setInformativeText(detail);
    const std::array<QPushButton*, 3> buttons = {
        box.addButton(answers[0], QMessageBox::AcceptRole),
        box.addButton(answers[1], QMessageBox::DestructiveRole),
        box.addButton(answers[2], QMessageBox::RejectRole),
    };
    box.setDefaultButton(buttons[0]);
    box.setEscapeButton(buttons[2]);
    box.exec();
    const auto clicked = std::find(buttons.cbegin(), buttons.cend(), box.clickedButton());
    // A click that matches no button counts as index 2, the last answer, so an unclear end of the
    // box never saves or drops anything.
    return clicked == buttons.cend() ? 2 : int(clicked - buttons.cbegin());
}

void presentWarning(ManuscriptDocument& document, const QString& text, const Error& error)
{
    QMessageBox box(dialogParent(document));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(document.displayName());
    box.setText(text);
    box.setInformativeText(error.description());
    box.addButton(u"好"_s, QMessageBox::AcceptRole);
    box.exec();
}

}

DocumentPrompter::ReviewChoice DocumentDialogs::reviewUnsavedChanges(ManuscriptDocument& document)
{
    static constexpr std::array<ReviewChoice, 3> choices = {
        ReviewChoice::save, ReviewChoice::dontSave, ReviewChoice::cancel};
    return choices[askWithThreeAnswers(document, u"要保存对“%1”的修改吗？"_s.arg(document.displayName()),
        u"不保存的话，这次的修改会丢失。"_s, {u"保存"_s, u"不保存"_s, u"取消"_s})];
}

void DocumentDialogs::presentSaveError(ManuscriptDocument& document, const Error& error)
{
    presentWarning(document, u"“%1”没能保存。"_s.arg(document.displayName()), error);
}

void DocumentDialogs::presentReloadError(ManuscriptDocument& document, const Error& error)
{
    presentWarning(document, u"“%1”没能重新载入，你的文字仍在窗口里。"_s.arg(document.displayName()), error);
}

void DocumentDialogs::resolveOutsideChange(ManuscriptDocument& document, OutsideChangeAnswer answer)
{
    static constexpr std::array<OutsideChangeChoice, 3> choices = {
        OutsideChangeChoice::keepMine, OutsideChangeChoice::reload, OutsideChangeChoice::decideLater};
    const std::array<QString, 3> answers = {u"保留我的版本"_s, u"重新载入"_s, u"稍后决定"_s};
    const QString text = u"“%1”已被其他程序改动。"_s.arg(document.displayName());
    const QString detail = outsideChangeQuestionDetail(document.storageState());
    // Taking the entry out of the hash first leaves room for the new question; the pointer is null
    // when the earlier one is already deleted.
    if (const QPointer<ClickOnlyQuestion> shown = unaskedQuestions.take(&document))
        shown->withdraw();
    // Drops entries of deleted questions, since nothing removes them when a question goes.
    unaskedQuestions.removeIf([](const auto& entry) { return entry.value().isNull(); });

    // Even after the author's own Ctrl+S the keys that follow may be text typed on: no key answers.
    QWidget* window = dialogParent(document);
    // With no window there is nowhere to ask, so `answer` is never called; an earlier question is
    // withdrawn by now all the same.
    if (!window)
        return;
    auto* question = new ClickOnlyQuestion(*window, text, detail, {answers.cbegin(), answers.cend()});
    unaskedQuestions.insert(&document, question);
    // Index 1, for example, is the second button and gives reload.
    QObject::connect(question, &ClickOnlyQuestion::answered, question,
        [answer = std::move(answer)](int index) { answer(choices[index]); });
    // With the question as context, the connection ends when it is deleted. The document emits the
    // signal itself, so the captured reference is valid here.
    QObject::connect(&document, &ManuscriptDocument::storageStatusChanged, question, [question, &document] {
        if (document.hasOutsideChange())
            question->setDetail(outsideChangeQuestionDetail(document.storageState()));
        else
            question->withdraw();
    });
    QObject::connect(&document, &ManuscriptDocument::closed, question, &ClickOnlyQuestion::withdraw);
    // Covers a document deleted without having emitted closed; the slot touches only the question,
    // as the document is already being destroyed.
    QObject::connect(&document, &QObject::destroyed, question, &ClickOnlyQuestion::withdraw);
}

}
