#include "Norvelia/App/NorveliaProgram.h"

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/App/ApplicationIcon.h"
#include "Norvelia/App/ApplicationPrompter.h"
#include "Norvelia/App/SingleInstance.h"
#include "Norvelia/Kit/AfterFirstPaint.h"
#include "Norvelia/Kit/IdleSteps.h"
#include "Norvelia/Kit/QtTranslations.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QApplication>
#include <QDir>

#include <csignal>

using namespace Qt::StringLiterals;

namespace Norvelia::NorveliaProgram {

namespace {

QString messageLevel(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return u"QT/DEBUG"_s;
    case QtInfoMsg:
        return u"QT/INFO"_s;
    case QtWarningMsg:
        return u"QT/WARNING"_s;
    case QtCriticalMsg:
        return u"QT/CRITICAL"_s;
    case QtFatalMsg:
        return u"QT/FATAL"_s;
    }
    return u"QT"_s;
}

// The run log that Qt's messages go to. Qt's message handler takes no context of its own.
Kestrine::RunDiagnostics* messageLog = nullptr;

// The run log is the program's only log; lines before its session starts are dropped.
void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    messageLog->log(messageLevel(type), message);
}

}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void prepare(QApplication& application, Kestrine::RunDiagnostics& diagnostics)
{
    messageLog = &diagnostics;
    qInstallMessageHandler(logQtMessage);
    QCoreApplication::setOrganizationName(u"Norvelia"_s);
    QCoreApplication::setApplicationName(u"Norvelia"_s);
    QGuiApplication::setApplicationDisplayName(u"诺维澜笺"_s);
    QGuiApplication::setDesktopFileName(u"norvelia"_s);
    QtTranslations::installChinese(application);
    ViewFonts::useInterfaceFontForApplication();
}

int run(QApplication& application, ApplicationServices services,
    const std::function<void(VelvaneApplication&, SingleInstance&)>& whenStarted)
{
    const LaunchRequest request = LaunchRequest::fromArguments(application.arguments().mid(1), QDir::currentPath());
    SingleInstance instance;
    switch (instance.start(request)) {
    case SingleInstance::Role::forwarded:
        return 0;
    case SingleInstance::Role::unreachable:
        services.prompter->runAlert({u"诺维澜笺已在运行，但暂时没有回应"_s, u"请稍后再打开一次。"_s, {u"好"_s}});
        return 1;
    case SingleInstance::Role::primary:
    case SingleInstance::Role::alone:
        break;
    }
    Kestrine::RunDiagnostics* const diagnostics = services.diagnostics;
    VelvaneApplication velvane(std::move(services));
    QObject::connect(&velvane, &VelvaneApplication::programEnded, &application, &QCoreApplication::quit);
    // Drawing the icon loads the serif's bold face, and every window hands all its sizes to the desktop when
    // it is made: the first window comes up without it and takes it a moment later.
    runAfterFirstPaint(velvane, [] { QApplication::setWindowIcon(applicationIcon()); });
    QObject::connect(&instance, &SingleInstance::requestReceived, &velvane, &VelvaneApplication::handleRequest);
    if (whenStarted)
        whenStarted(velvane, instance);
    IdleSteps::holdAllUntilNextPaint();
    velvane.launch(request);
    // Said once the run log has begun, which launching begins.
    const auto logHandOverError = [diagnostics](const Kestrine::Error& error) {
        diagnostics->logError(u"APP"_s, u"SingleInstance"_s, error);
    };
    if (const std::optional<Kestrine::Error>& error = instance.listeningError())
        logHandOverError(*error);
    QObject::connect(&instance, &SingleInstance::listeningFailed, &velvane, logHandOverError);
    const int status = application.exec();
    instance.end();
    return status;
}

}
