// A stand-in for the editor that the crash test starts and kills.
//
//   DocumentCrashProgram edit <recovery delay in ms, or "standard"> [file] <text>...
//     opens the file (or a new untitled document), puts in the texts one after another as typed edits, and
//     prints "id <recovery id>" at once and "copied" once the copy of the last text is written; then it
//     runs until it is killed.
//   DocumentCrashProgram list
//     prints one JSON object per unopened recovery copy ({"id", "name", "text", "encoding"}), then
//     "warning <text>" when some copies could not be read.
//
// It shares the test's home folder (the environment is inherited) and, like the test, runs with the
// standard paths in test mode, so both see the same recovery folder.

#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

// Nothing here saves or closes, so any question is a fault of the program under test.
class UnexpectedPrompter final : public DocumentPrompter {
public:
    std::optional<QString> chooseSaveLocation(ManuscriptDocument&) override { fail(); }
    ReviewChoice reviewUnsavedChanges(ManuscriptDocument&) override { fail(); }
    void presentSaveError(ManuscriptDocument&, const Error&) override { fail(); }
    void resolveOutsideChange(ManuscriptDocument&, OutsideChangeAnswer) override { fail(); }
    void presentReloadError(ManuscriptDocument&, const Error&) override { fail(); }

private:
    [[noreturn]] static void fail() { std::abort(); }
};

void printLine(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int listCopies()
{
    DocumentController controller(std::make_shared<UnexpectedPrompter>());
    try {
        for (const DraftRecord& record : controller.unopenedRecoveryCopies()) {
            const QJsonObject object {
                {u"id"_s, record.id().toString(QUuid::WithoutBraces).toUpper()},
                {u"name"_s, record.name()},
                {u"text"_s, record.text()},
                {u"encoding"_s, DocumentFile::rawValue(record.encoding())},
            };
            printLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        }
    } catch (const Error& error) {
        printLine(u"error "_s + error.description());
        return 2;
    }
    if (const std::optional<QString>& warning = controller.recoveryReadWarning())
        printLine(u"warning "_s + *warning);
    return 0;
}

int editUntilKilled(QStringList arguments)
{
    if (arguments.size() < 2)
        return 64;
    const QString delay = arguments.takeFirst();
    auto* controller = new DocumentController(
        std::make_shared<UnexpectedPrompter>(), std::make_shared<DocumentServices>(), QCoreApplication::instance());
    if (delay != u"standard"_s)
        controller->services().timings.recoveryCopyDelay = std::chrono::milliseconds(delay.toInt());
    ManuscriptDocument* document = nullptr;
    if (arguments.size() > 1 && arguments.constFirst().startsWith(u'/')) {
        try {
            document = &controller->openDocument(arguments.takeFirst(), false);
        } catch (const Error& error) {
            printLine(u"error "_s + error.description());
            return 2;
        }
    } else {
        document = &controller->openUntitledDocument(false);
    }
    printLine(u"id "_s + document->recoveryID().toString(QUuid::WithoutBraces).toUpper());

    // The edits arrive one by one as from a typing author, the last one after the others were copied or not.
    auto remaining = std::make_shared<QStringList>(arguments);
    auto* typing = new QTimer(document);
    QObject::connect(typing, &QTimer::timeout, document, [document, remaining, typing] {
        document->updateText(remaining->takeFirst());
        if (remaining->isEmpty())
            typing->stop();
    });
    QObject::connect(document, &ManuscriptDocument::storageStatusChanged, document, [document, remaining] {
        if (remaining->isEmpty() && document->storageStatusText().endsWith(u"恢复副本已存"_s))
            printLine(u"copied"_s);
    });
    typing->start(20);
    return QCoreApplication::exec();
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"Norvelia"_s);
    QCoreApplication::setApplicationName(u"Norvelia"_s);
    QStandardPaths::setTestModeEnabled(true);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (mode == u"list"_s)
        return listCopies();
    if (mode == u"edit"_s)
        return editUntilKilled(arguments);
    return 64;
}
