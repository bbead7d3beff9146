/*
 * Gives the test process a home of its own: a fresh temporary folder, with the home, XDG and
 * temporary-folder variables pointed into it. isolateHome() has to run before homePath(), which
 * returns the path stored there.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace TestEnvironment {

namespace {

QString& home()
{
    static QString path;
    return path;
}

void makePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

}

void isolateHome()
{
    const char* systemTemp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so afterwards this buffer holds the real path. TMPDIR
    // is read here, before it is redirected below.
    QByteArray pattern = QByteArray(systemTemp && *systemTemp ? systemTemp : "/tmp") + "/norvelia-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the private test home folder");
    home() = QFile::decodeName(pattern);

    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", ""},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/run"},
    };
    // With the home at /tmp/norvelia-test-abc123, XDG_CACHE_HOME becomes
    // /tmp/norvelia-test-abc123/.cache.
    for (const auto& entry : folders) {
        const QString path = home() + QString::fromLatin1(entry.folder);
        makePrivateFolder(path);
        ::setenv(entry.variable, QFile::encodeName(path).constData(), 1);
    }
    ::setenv("TMPDIR", QFile::encodeName(home() + u"/tmp"_s).constData(), 1);
    makePrivateFolder(home() + u"/tmp"_s);
    QStandardPaths::setTestModeEnabled(true);
}

QString homePath()
{
    return home();
}

QString fixturePath(const QString& name)
{
    return QString::fromUtf8(NORVELIA_FIXTURES_DIR "/") + name;
}

}
