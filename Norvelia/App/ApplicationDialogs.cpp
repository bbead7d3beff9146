/*
 * Shows the application's questions and errors as Qt dialogs and hands back the author's answer.
 * Most calls run a modal dialog over the active window and return when it closes; an offered alert
 * returns at once and answers later through its callback. Answers are positions in the lists the
 * caller passed in, and a dismissed chooser gives an empty result. Texts that come from outside
 * pass through the plain-text helpers before they are shown.
 */
#include "Norvelia/App/ApplicationDialogs.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Kit/ClickOnlyQuestion.h"
#include "Norvelia/Kit/FileDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Feed and file texts must never be read as markup.
void showAsPlainText(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    // Call this after the texts are set: the informative text has a label of its own, which is
    // found here if it already exists.
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

// The format is set before the text, so the text is at no time examined for markup. The parent
// owns the label.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

}

int ApplicationDialogs::runAlert(const ApplicationAlert& alert)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(u"诺维澜笺"_s);
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    // The first title becomes the accepting button and the later ones rejecting ones. The list
    // keeps the caller's order, whatever order the platform shows the buttons in.
    for (const QString& title : alert.buttons)
        buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    // Return chooses the first button, and Escape or closing the box chooses the last. With a
    // single button both lead to it.
    if (!buttons.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.constFirst()));
        box.setEscapeButton(buttons.constLast());
    }
    showAsPlainText(box);
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    // An answer that matches none of the buttons counts as the last one: with three buttons that
    // is 2. With no titles given, the result is -1.
    return chosen < 0 ? int(buttons.size()) - 1 : int(chosen);
}

// Over the window the author works in; with none active, over a shown one, where it waits unseen by the keys.
// Without any editor window it is not shown: a later check offers the release again, whereas a panel kept
// for a window yet to come would greet the author with an old question.
void ApplicationDialogs::offerAlert(const ApplicationAlert& alert, std::function<void(int)> answered)
{
    // An active editor window is kept; otherwise the loop settles on the first visible one it
    // meets, since a window once found is not replaced.
    auto* window = qobject_cast<EditorWindow*>(QApplication::activeWindow());
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (!window && shown->isVisible())
            window = qobject_cast<EditorWindow*>(shown);
    }
    // The callback is dropped here without being called, so a caller cannot count on an answer.
    if (!window)
        return;
    auto* question = new ClickOnlyQuestion(*window, alert.message, alert.informativeText, alert.buttons);
    // The question itself is the context of the connection, so the callback goes away together
    // with it.
    QObject::connect(question, &ClickOnlyQuestion::answered, question, std::move(answered));
}

std::optional<int> ApplicationDialogs::chooseRecoveryCopy(const RecoveryChoice& choice)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(u"诺维澜笺"_s);
    auto* layout = new QVBoxLayout(&dialog);
    QLabel* message = plainLabel(choice.alert.message, &dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    layout->addWidget(plainLabel(choice.alert.informativeText, &dialog));

    auto* copies = new QComboBox(&dialog);
    copies->setFixedSize(320, 28);
    for (const RecoveryChoice::Item& item : choice.items) {
        copies->addItem(item.title);
        // The tooltip belongs to the row just added, hence the count minus one.
        copies->setItemData(copies->count() - 1, item.toolTip, Qt::ToolTipRole);
    }
    copies->setCurrentIndex(0);
    layout->addWidget(copies);

    auto* buttons = new QDialogButtonBox(&dialog);
    // A missing title gives an empty button text here instead of reading past the end of the list.
    QPushButton* open = buttons->addButton(choice.alert.buttons.value(0), QDialogButtonBox::AcceptRole);
    buttons->addButton(choice.alert.buttons.value(1), QDialogButtonBox::RejectRole);
    open->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const int index = copies->currentIndex();
    // With no copies to choose from the box has the index -1, and accepting the dialog then counts
    // as no choice. Otherwise the index fits the items directly, since the rows were added in
    // their order.
    if (index < 0 || index >= choice.items.size())
        return std::nullopt;
    return index;
}

QStringList ApplicationDialogs::chooseFilesToOpen(const QString& startFolder)
{
    QFileDialog dialog(QApplication::activeWindow(), u"打开文稿"_s);
    dialog.setNameFilter(u"文稿 (*.md *.markdown *.txt)"_s);
    FileDialogs::prepare(dialog, FileDialogs::Kind::openFiles, startFolder, u"打开"_s);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> ApplicationDialogs::chooseSaveLocation(
    const QString& title, const QString& proposedName, const QString& startFolder)
{
    QFileDialog dialog(QApplication::activeWindow(), title);
    FileDialogs::prepare(dialog, FileDialogs::Kind::save, startFolder, u"存储"_s);
    // A bare name is resolved against the dialog's folder, so it is selected after the dialog has
    // been prepared with the start folder.
    dialog.selectFile(proposedName);
    // An accepted dialog may still have no file selected, and taking the first of an empty list
    // would be out of range.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void ApplicationDialogs::presentError(const Error& error)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(u"诺维澜笺"_s);
    box.setText(error.description());
    box.addButton(u"好"_s, QMessageBox::AcceptRole);
    // Error descriptions can carry file names and other outside text, so they are shown as plain
    // text as well.
    showAsPlainText(box);
    box.exec();
}

void ApplicationDialogs::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

}
