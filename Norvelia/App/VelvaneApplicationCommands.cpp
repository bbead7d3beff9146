/*
 * Runs menu commands by passing each one to a collaborator: the prompter for dialogs and links,
 * the controller for saves and recovery copies, the checker for updates. Commands that make a
 * prepared manuscript meet in createManuscript, which fills an untitled document before showing
 * it. Work that can fail there, and in the recovery and diagnostics commands, runs inside
 * runReporting under a log category and a context name. File dialogs take their starting folder
 * from the front editor window.
 */
#include "Norvelia/App/VelvaneApplication.h"

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Files/DocumentFile.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"
#include "Kestrine/Texts/BuiltInScriptTemplates.h"
#include "Kestrine/Texts/LegalCompliance.h"
#include "Norvelia/App/ApplicationPrompter.h"
#include "Norvelia/App/ApplicationTexts.h"
#include "Norvelia/App/EditorWindowOrder.h"
#include "Norvelia/App/LegalNoticeWindow.h"
#include "Norvelia/App/OnboardingWindow.h"
#include "Norvelia/App/UpdateChecker.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Kit/FileDialogs.h"

#include <QFileInfo>
#include <QScreen>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace Kestrine;

// The application commands of the menus: new manuscripts (empty, a note, the usage template, the sample, a
// recovery copy), the legal notice, the makers' channel, the diagnostics export, the shortcut help, the
// welcome window, the update check and the voice idea.

namespace Norvelia {

namespace {

// Where the application's file dialogs start: beside the manuscript of the front window.
QString dialogFolder(const EditorWindowOrder& windows)
{
    const EditorWindow* frontWindow = windows.frontEditorWindow();
    // No front window, or one without a manuscript, gives an empty path to startFolder instead of
    // a null dereference.
    const ManuscriptDocument* document = frontWindow ? frontWindow->manuscript() : nullptr;
    return FileDialogs::startFolder(document ? document->filePath() : QString());
}

}

// The window comes last: `prepare` sets the mode, text or recovered draft on a document that has
// not been shown here yet, so showManuscript is reached only when the preparation succeeded.
void VelvaneApplication::createManuscript(const std::function<void(ManuscriptDocument&)>& prepare)
{
    ManuscriptDocument& document = makeUntitledManuscript();
    try {
        prepare(document);
    } catch (...) {
        // Closed before the exception goes on, so a failed preparation leaves no half-filled
        // untitled document behind.
        document.close();
        throw;
    }
    showManuscript(document);
}

void VelvaneApplication::openNewManuscript(
    const QString& context, const std::function<void(ManuscriptDocument&)>& prepare)
{
    runReporting(u"APP"_s, context, [this, &prepare] { createManuscript(prepare); });
}

void VelvaneApplication::newDocument()
{
    openUntitledFile();
}

void VelvaneApplication::newNote()
{
    openNewManuscript(u"newNote"_s, [](ManuscriptDocument& document) { document.setDocumentMode(DocumentMode::note); });
}

void VelvaneApplication::openDocuments()
{
    // Each chosen file goes through openFile separately; an empty list opens nothing.
    const QStringList files = services.prompter->chooseFilesToOpen(dialogFolder(*editorWindowOrder));
    for (const QString& file : files)
        openFile(file);
}

void VelvaneApplication::openUsageTemplate()
{
    openNewManuscript(u"openUsageTemplate"_s, [](ManuscriptDocument& document) {
        document.replaceText(DocumentFile(BuiltInScriptTemplates::usageGuide(), DocumentFile::Encoding::utf8),
            u"诺维澜笺-快速上手模板"_s);
    });
}

void VelvaneApplication::openSample()
{
    openNewManuscript(u"openSample"_s, [](ManuscriptDocument& document) {
        document.replaceText(
            DocumentFile(BuiltInScriptTemplates::echoExcerpt(), DocumentFile::Encoding::utf8), u"回声片段"_s);
    });
}

void VelvaneApplication::recoverDraft()
{
    runReporting(u"APP"_s, u"recoverDraft"_s, [this] {
        // This call also refreshes the controller's read warning, so it has to come before
        // recoveryReadWarning. The other way round, the alert would show the warning of an earlier
        // listing.
        const QList<DraftRecord> copies = controller->unopenedRecoveryCopies();
        const std::optional<QString> warning = controller->recoveryReadWarning();
        if (copies.isEmpty()) {
            services.prompter->runAlert(ApplicationTexts::noRecoveryCopiesAlert(warning));
            return;
        }
        const std::optional<int> chosen =
            services.prompter->chooseRecoveryCopy(ApplicationTexts::recoveryChoice(copies, warning));
        // The answer is an index into `copies`, so it is checked against both ends: with 3 copies,
        // 0 to 2 pass, while 3, a negative number or no answer ends the command without making a
        // document.
        if (!chosen || *chosen < 0 || *chosen >= copies.size())
            return;
        const DraftRecord copy = copies.at(*chosen);
        createManuscript([&copy](ManuscriptDocument& document) { document.adoptRecoveredDraft(copy); });
    });
}

LegalNoticeWindow* VelvaneApplication::legalNoticeWindow() const
{
    return legalWindow;
}

void VelvaneApplication::showLegalNotices()
{
    // The window is made once and reused while the pointer is set. Only the first call connects
    // the signal and centres it, so later calls leave it where the author moved it.
    if (!legalWindow) {
        legalWindow = new LegalNoticeWindow;
        connect(legalWindow, &LegalNoticeWindow::officialChannelRequested, this, &VelvaneApplication::openOfficialChannel);
        legalWindow->show();
        // Centred after the first show, using the size the window then has. With a free area of
        // 1920 by 1040 at the origin and a 600 by 400 window, the centres are (959, 519) and (299,
        // 199), so it moves to (660, 320).
        if (const QScreen* screen = legalWindow->screen())
            legalWindow->move(screen->availableGeometry().center() - legalWindow->rect().center());
    }
    legalWindow->show();
    legalWindow->raise();
    legalWindow->activateWindow();
}

void VelvaneApplication::openOfficialChannel()
{
    services.prompter->openUrl(LegalCompliance::officialChannelURL());
}

void VelvaneApplication::exportDiagnostics()
{
    services.diagnostics->log(u"UI"_s, u"user requested diagnostic log export (last 10 launches)"_s);
    runReporting(u"UI"_s, u"exportDiagnostics"_s, [this] {
        // The summary is made before the author picks a place, because its file name is the name
        // the dialog suggests.
        const QString summary = services.diagnostics->exportRecentRunsURL(RunDiagnostics::maxStoredRuns).toLocalFile();
        const std::optional<QString> destination = services.prompter->chooseSaveLocation(
            u"导出最近 10 次启动诊断日志"_s, QFileInfo(summary).fileName(), dialogFolder(*editorWindowOrder));
        if (!destination)
            return;
        // The summary is read only after the dialog, so it may have gone by then; an absent file
        // becomes an ENOENT error and the destination is left untouched.
        const std::optional<QByteArray> bytes = FileOperations::readIfPresent(summary);
        if (!bytes)
            throw Error::posix(ENOENT, u"无法读取诊断日志汇总"_s);
        AtomicWrite::replaceFile(*destination, *bytes, {.temporaryPrefix = u".export-"_s});
    });
}

void VelvaneApplication::showKeys()
{
    services.prompter->runAlert(ApplicationTexts::keysAlert());
}

void VelvaneApplication::showAbout()
{
    services.prompter->runAlert(ApplicationTexts::aboutAlert());
}

void VelvaneApplication::triggerVoiceIdea()
{
    capture->triggerVoiceCapture();
}

void VelvaneApplication::showOnboarding()
{
    // The callback can be called after this command has returned, so it holds a QPointer and does
    // nothing once the application object is gone.
    OnboardingWindow::show(
        [self = QPointer(this)] {
            if (self)
                self->openSample();
        },
        services.settings);
}

void VelvaneApplication::checkForUpdates()
{
    checker->check(true);
}

// A window without a manuscript makes this a no-op, as it does in saveDocumentAs.
void VelvaneApplication::saveDocument(EditorWindow& window)
{
    if (ManuscriptDocument* document = window.manuscript())
        controller->saveDocument(*document);
}

void VelvaneApplication::saveDocumentAs(EditorWindow& window)
{
    if (ManuscriptDocument* document = window.manuscript())
        controller->saveDocumentAs(*document);
}

}
