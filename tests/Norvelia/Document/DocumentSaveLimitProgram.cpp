// A stand-in for the editor that saves under a file-size limit, for the save-limit test.
//
//   DocumentSaveLimitProgram <file> <limit in bytes> [killed]
//     opens the file, puts the text read from standard input in as the author's edit, waits until its
//     recovery copy is written, then limits the size of the files it may write (SIGXFSZ ignored, so a write
//     past the limit fails with EFBIG) and saves in place. It prints "id <recovery id>", then the outcome:
//     "outcome saved|failed|…", "status <storage status>", "edited yes|no" and "error <text>" for each error
//     shown to the author; then it exits. With "killed", SIGXFSZ keeps its own action (no core file): the
//     write past the limit kills the program in the middle of its save, as a kill from outside would.
//
// It shares the test's home folder (the environment is inherited) and, like the test, runs with the
// standard paths in test mode, so both see the same recovery folder.

#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

// Notes the errors shown to the author; nothing here closes or saves as, so any question is a fault.
class RecordingPrompter final : public DocumentPrompter {
public:
    std::optional<QString> chooseSaveLocation(ManuscriptDocument&) override { fail(); }
    ReviewChoice reviewUnsavedChanges(ManuscriptDocument&) override { fail(); }
    void presentSaveError(ManuscriptDocument&, const Error& error) override
    {
        presentedErrors.append(error.description());
    }
    void resolveOutsideChange(ManuscriptDocument&, OutsideChangeAnswer) override { fail(); }
    void presentReloadError(ManuscriptDocument&, const Error& error) override
    {
        presentedErrors.append(error.description());
    }

    QStringList presentedErrors;

private:
    [[noreturn]] static void fail() { std::abort(); }
};

void printLine(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString outcomeName(SaveOutcome::Kind kind)
{
    switch (kind) {
    case SaveOutcome::Kind::saved:
        return u"saved"_s;
    case SaveOutcome::Kind::cancelled:
        return u"cancelled"_s;
    case SaveOutcome::Kind::failed:
        return u"failed"_s;
    case SaveOutcome::Kind::changedOnDisk:
        return u"changedOnDisk"_s;
    }
    return {};
}

bool limitFileSize(rlim_t bytes, bool isKilledAtLimit)
{
    const rlimit noCore {0, 0};
    if (isKilledAtLimit && ::setrlimit(RLIMIT_CORE, &noCore) != 0)
        return false;
    std::signal(SIGXFSZ, isKilledAtLimit ? SIG_DFL : SIG_IGN);
    const rlimit limit {bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"Norvelia"_s);
    QCoreApplication::setApplicationName(u"Norvelia"_s);
    QStandardPaths::setTestModeEnabled(true);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool isLimitValid = false;
    const rlim_t limit = arguments.size() >= 2 ? arguments[1].toULongLong(&isLimitValid) : 0;
    const bool isKilledAtLimit = arguments.size() == 3 && arguments[2] == u"killed"_s;
    if (!isLimitValid || arguments.size() > 3 || (arguments.size() == 3 && !isKilledAtLimit))
        return 64;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 64;
    const QString newText = QString::fromUtf8(input.readAll());

    const auto prompter = std::make_shared<RecordingPrompter>();
    DocumentController controller(prompter);
    controller.services().timings.recoveryCopyDelay = std::chrono::milliseconds(10);
    ManuscriptDocument* document = nullptr;
    try {
        document = &controller.openDocument(arguments[0], false);
    } catch (const Error& error) {
        printLine(u"error "_s + error.description());
        return 2;
    }
    printLine(u"id "_s + document->recoveryID().toString(QUuid::WithoutBraces).toUpper());

    bool isSaving = false;
    QObject::connect(document, &ManuscriptDocument::storageStatusChanged, document, [&] {
        // The copy is written before the limit: it is the author's text that the failed save must keep.
        if (isSaving || document->storageStatusText() != u"原稿待存 · 恢复副本已存"_s)
            return;
        isSaving = true;
        if (!limitFileSize(limit, isKilledAtLimit)) {
            QCoreApplication::exit(3);
            return;
        }
        controller.saveDocument(*document, [&](const SaveOutcome& outcome) {
            printLine(u"outcome "_s + outcomeName(outcome.kind));
            printLine(u"status "_s + document->storageStatusText());
            printLine(document->isEdited() ? u"edited yes"_s : u"edited no"_s);
            for (const QString& error : prompter->presentedErrors)
                printLine(u"error "_s + error);
            QCoreApplication::exit(0);
        });
    });
    document->updateText(newText);
    return QCoreApplication::exec();
}
