// A save by the program's writer in a process of its own, for the tests of saves that keep the file.
//
//   AtomicFileWriterProgram <folder> <name> [bind <file>] [ramfs] [user <uid> <gid>] [limit <bytes>]
//     in a mount namespace of its own (so that nothing it mounts outlives it), with "bind", mounts the file
//     over `name` in the folder, as containers mount single files, and with "ramfs", mounts over the folder a
//     ramfs (a file system that cannot reserve space) holding the file `name` as it was, under a second name
//     too. It prints "unsupported" and writes nothing when the system lets it mount nothing. Then it opens
//     the folder, then, with "user", becomes that user (with that group and no other, which only the
//     superuser may do) and, with "limit", limits the size of the files it may write (SIGXFSZ ignored, so a
//     write past the limit fails with EFBIG). It writes the bytes read from standard input to the file
//     `name` in the folder as a document's save does, printing "copy" when the writer asks for the recovery
//     copy, then "saved" or "error <text>", and with "ramfs" "file <the file's bytes in base64>".

#include "Norvelia/Document/AtomicFileWriter.h"

#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

void printLine(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

bool becomeUser(uid_t user, gid_t group)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(group, group, group) == 0
        && ::setresuid(user, user, user) == 0;
}

bool enterOwnMountNamespace()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountRamfsHolding(const QString& folder, const QString& name)
{
    QFile original(folder + u'/' + name);
    if (!original.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = original.readAll();
    original.close();
    if (::mount("ramfs", QFile::encodeName(folder).constData(), "ramfs", 0, "mode=0755") != 0)
        return false;
    QFile copy(folder + u'/' + name);
    return copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.flush()
        && ::link(QFile::encodeName(copy.fileName()).constData(),
               QFile::encodeName(copy.fileName() + u".link"_s).constData())
        == 0;
}

bool limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit {bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    if (arguments.size() < 2)
        return 64;
    const qsizetype bindIndex = arguments.indexOf(u"bind"_s);
    const bool isOnRamfs = arguments.contains(u"ramfs"_s);
    if ((bindIndex >= 0 || isOnRamfs) && !enterOwnMountNamespace()) {
        printLine(u"unsupported"_s);
        return 0;
    }
    if (bindIndex >= 0 && bindIndex + 1 < arguments.size()
        && ::mount(QFile::encodeName(arguments[bindIndex + 1]).constData(),
               QFile::encodeName(arguments[0] + u'/' + arguments[1]).constData(), nullptr, MS_BIND, nullptr)
            != 0) {
        printLine(u"unsupported"_s);
        return 0;
    }
    if (isOnRamfs && !mountRamfsHolding(arguments[0], arguments[1])) {
        printLine(u"unsupported"_s);
        return 0;
    }
    const int folder = ::open(QFile::encodeName(arguments[0]).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 2;
    for (qsizetype index = 2; index < arguments.size();) {
        if (arguments[index] == u"bind"_s && index + 1 < arguments.size()) {
            index += 2;
        } else if (arguments[index] == u"ramfs"_s) {
            index += 1;
        } else if (arguments[index] == u"user"_s && index + 2 < arguments.size()) {
            if (!becomeUser(arguments[index + 1].toUInt(), arguments[index + 2].toUInt()))
                return 3;
            index += 3;
        } else if (arguments[index] == u"limit"_s && index + 1 < arguments.size()) {
            if (!limitFileSize(arguments[index + 1].toULongLong()))
                return 3;
            index += 2;
        } else {
            return 64;
        }
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 64;
    const QByteArray bytes = input.readAll();

    try {
        AtomicFileWriter().write(folder, arguments[1], bytes, std::nullopt, [] { printLine(u"copy"_s); });
        printLine(u"saved"_s);
    } catch (const Error& error) {
        printLine(u"error "_s + error.description());
    }
    ::close(folder);
    if (isOnRamfs) {
        QFile written(arguments[0] + u'/' + arguments[1]);
        if (!written.open(QIODevice::ReadOnly))
            return 2;
        printLine(u"file "_s + QString::fromLatin1(written.readAll().toBase64()));
    }
    return 0;
}
