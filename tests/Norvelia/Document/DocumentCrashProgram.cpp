// A stand-in for the editor that the crash test starts and kills.
//
//   DocumentCrashProgram edit <recovery delay in ms, or "designed"> [file] <text>...
//     opens the file (or a new untitled document), puts in the texts one after another as typed edits, and
//     prints "id <recovery id>" at once and "copied" once the copy of the last text is written; then it
//     runs until it is killed.
//   DocumentCrashProgram list
//     prints one JSON object per unopened recovery copy ({"id", "name", "text", "encoding"}), then
//     "warning <text>" when some copies could not be read.
//
// It shares the test's home folder (the environment is inherited) and, like the test, runs with the
// standard paths in test mode, so both see the same recovery folder.

#include "Document/DocumentController.h"
#include "Document/DocumentTimings.h"
#include "Document/ManuscriptDocument.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

void printLine(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int listCopies()
{
    const DocumentController controller;
    try {
        for (const DraftRecord& record : ManuscriptDocument::unopenedRecoveryCopies()) {
            const QJsonObject object {
                {QStringLiteral("id"), record.id().toString(QUuid::WithoutBraces).toUpper()},
                {QStringLiteral("name"), record.name()},
                {QStringLiteral("text"), record.text()},
                {QStringLiteral("encoding"), DocumentFile::rawValue(record.encoding())},
            };
            printLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        }
    } catch (const Error& error) {
        printLine(QStringLiteral("error ") + error.description());
        return 2;
    }
    if (const std::optional<QString>& warning = ManuscriptDocument::recoveryReadWarning())
        printLine(QStringLiteral("warning ") + *warning);
    return 0;
}

int editUntilKilled(QStringList arguments)
{
    if (arguments.size() < 2)
        return 64;
    const QString delay = arguments.takeFirst();
    if (delay != QStringLiteral("designed"))
        DocumentTimings::shared().recoveryCopyDelay = std::chrono::milliseconds(delay.toInt());

    auto* controller = new DocumentController(QCoreApplication::instance());
    ManuscriptDocument* document = nullptr;
    if (arguments.size() > 1 && arguments.constFirst().startsWith(u'/')) {
        try {
            document = &controller->openDocument(arguments.takeFirst(), false);
        } catch (const Error& error) {
            printLine(QStringLiteral("error ") + error.description());
            return 2;
        }
    } else {
        document = &controller->openUntitledDocument(false);
    }
    printLine(QStringLiteral("id ") + document->recoveryID().toString(QUuid::WithoutBraces).toUpper());

    // The edits arrive one by one as from a typing author, the last one after the others were copied or not.
    auto remaining = std::make_shared<QStringList>(arguments);
    auto* typing = new QTimer(document);
    QObject::connect(typing, &QTimer::timeout, document, [document, remaining, typing] {
        document->updateText(remaining->takeFirst());
        if (remaining->isEmpty())
            typing->stop();
    });
    QObject::connect(document, &ManuscriptDocument::storageStatusDidChange, document, [document, remaining] {
        if (remaining->isEmpty() && document->storageStatusText().endsWith(QStringLiteral("恢复副本已存")))
            printLine(QStringLiteral("copied"));
    });
    typing->start(20);
    return QCoreApplication::exec();
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvelia"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvelia"));
    QStandardPaths::setTestModeEnabled(true);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (mode == QStringLiteral("list"))
        return listCopies();
    if (mode == QStringLiteral("edit"))
        return editUntilKilled(arguments);
    return 64;
}
