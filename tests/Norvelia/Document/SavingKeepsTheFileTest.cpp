#include "DocumentTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;

namespace {

const QString program = QString::fromUtf8(NORVELIA_TEST_PROGRAMS_DIR "/AtomicFileWriterProgram");

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

const QString fileName = u"第一集.md"_s;
const QString secondName = u"第一集（另一个名字）.md"_s;
// Longer than the saved text, so that what is written in place must be cut to its length.
const QByteArray oldText = "!内景 客厅 夜\n@林默\n#你终于回来了，我等了你一整夜。\n";
const QByteArray newText = "!内景 客厅 夜\n#雨停了。\n";

struct stat statusOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A manuscript in the folder "剧本", optionally with a second name there.
QString makeManuscript(const QTemporaryDir& root, bool hasSecondName)
{
    const QString path = writeFile(root, u"剧本/"_s + fileName, oldText);
    if (hasSecondName) {
        EXPECT_EQ(::link(QFile::encodeName(path).constData(),
                      QFile::encodeName(root.filePath(u"剧本/"_s + secondName)).constData()),
            0);
    }
    return path;
}

// Runs the writer in a process of its own with the arguments that follow the folder and the name; answers
// the lines it printed.
QStringList writeInChild(const QString& folder, const QStringList& arguments, const QByteArray& bytes)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(program, QStringList {folder, fileName} + arguments);
    EXPECT_TRUE(writer.waitForStarted(30000));
    writer.write(bytes);
    writer.closeWriteChannel();
    EXPECT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0);
    return QString::fromUtf8(writer.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The same lines from a write in this process.
QStringList writeHere(const QString& folder, const QByteArray& bytes)
{
    QStringList lines;
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(descriptor, 0);
    try {
        AtomicFileWriter().write(descriptor, fileName, bytes, std::nullopt, [&] { lines.append(u"copy"_s); });
        lines.append(u"saved"_s);
    } catch (const Error& error) {
        lines.append(u"error "_s + error.description());
    }
    ::close(descriptor);
    return lines;
}

// Who owns an item and its mode; no owner or group leaves the one this process gave it.
struct Ownership {
    std::optional<uid_t> owner;
    std::optional<gid_t> group;
    mode_t mode;
};

void give(const QString& path, const Ownership& ownership)
{
    EXPECT_EQ(::chown(QFile::encodeName(path).constData(), ownership.owner.value_or(uid_t(-1)),
                  ownership.group.value_or(gid_t(-1))),
        0);
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), ownership.mode), 0);
}

// A save gives the author no file of their own in place of another's, leaves no name of the file with the old
// text and is not refused because the folder is locked while the file is not. Where a new file would keep it
// all, it still takes the old one's place in one step.
TEST(AtomicFileWriter, TheFileKeepsItsOwnerGroupModeAndNames)
{
    struct KeptFileCase {
        const char* label;
        Ownership folder;
        Ownership file;
        bool hasSecondName;
        // The user who saves, in a process of their own; none for this process.
        std::optional<uid_t> author;
        bool isWrittenInPlace;
    };
    const std::vector<KeptFileCase> cases {
        {"a teammate's file in a group folder", {0, nogroup, 0770}, {nobody, nogroup, 0660}, false, std::nullopt,
            true},
        {"the author's file in a group folder", {0, nogroup, 0770}, {0, nogroup, 0640}, false, std::nullopt, false},
        {"a file with a second name", {std::nullopt, std::nullopt, 0755}, {std::nullopt, std::nullopt, 0644}, true,
            std::nullopt, true},
        {"another's writable file in a locked folder", {0, 0, 0755}, {0, 0, 0666}, false, nobody, true},
        {"the author's file in a locked folder", {0, 0, 0755}, {nobody, nogroup, 0644}, false, nobody, true},
        {"the author's file of a group they are not in", {nobody, nogroup, 0755}, {nobody, 0, 0664}, false, nobody,
            true},
        // Its ACL and attributes cannot be read to be given to a new file.
        {"the author's file that they may not read", {nobody, nogroup, 0755}, {nobody, nogroup, 0200}, false, nobody,
            true},
    };
    for (const KeptFileCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        if ((testCase.author || testCase.folder.owner || testCase.file.owner) && ::geteuid() != 0)
            continue;
        const QTemporaryDir root(TestEnvironment::homePath() + u"/documents-XXXXXX"_s);
        const QString path = makeManuscript(root, testCase.hasSecondName);
        const QString folder = root.filePath(u"剧本"_s);
        give(path, testCase.file);
        give(folder, testCase.folder);
        const struct stat before = statusOf(path);
        const QStringList entriesBefore = entriesOf(folder);

        const QStringList lines = testCase.author
            ? writeInChild(folder, {u"user"_s, QString::number(*testCase.author), QString::number(nogroup)}, newText)
            : writeHere(folder, newText);

        const QStringList expectedLines
            = testCase.isWrittenInPlace ? QStringList {u"copy"_s, u"saved"_s} : QStringList {u"saved"_s};
        EXPECT_EQ(lines, expectedLines);
        EXPECT_EQ(contents(path), newText);
        if (testCase.hasSecondName) {
            EXPECT_EQ(contents(root.filePath(u"剧本/"_s + secondName)), newText);
        }
        const struct stat after = statusOf(path);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(after.st_ino == before.st_ino, testCase.isWrittenInPlace);
        EXPECT_EQ(entriesOf(folder), entriesBefore);
    }
}

// The recovery copy comes before the first byte: when it cannot be written, nothing is.
TEST(AtomicFileWriter, AFileToWriteInPlaceStaysAsItWasWhenItsCopyFails)
{
    const QTemporaryDir root(TestEnvironment::homePath() + u"/documents-XXXXXX"_s);
    const QString path = makeManuscript(root, true);
    const int folder = ::open(QFile::encodeName(root.filePath(u"剧本"_s)).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);

    try {
        AtomicFileWriter().write(folder, fileName, newText, std::nullopt, [] { throw Error::posix(ENOSPC); });
        ADD_FAILURE() << "the write did not fail";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), u"无法写入“第一集.md”：磁盘空间不足"_s);
    }
    ::close(folder);

    EXPECT_EQ(contents(path), oldText);
    EXPECT_EQ(contents(root.filePath(u"剧本/"_s + secondName)), oldText);
}

// A size limit, as a full disk, refuses the reservation of the new length before a byte of the file changes,
// also where the file system cannot reserve space (as ramfs, NFSv3, FAT and many FUSE file systems).
TEST(AtomicFileWriter, ARefusedReservationLeavesTheFileInPlaceAsItWas)
{
    struct ReservationCase {
        const char* label;
        QStringList mounts;
    };
    const std::vector<ReservationCase> cases {
        {"a file system that reserves space", {}},
        {"a file system that cannot reserve space", {u"ramfs"_s}},
    };
    for (const ReservationCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const QTemporaryDir root(TestEnvironment::homePath() + u"/documents-XXXXXX"_s);
        const QString path = makeManuscript(root, true);
        const QString folder = root.filePath(u"剧本"_s);
        const QStringList entriesBefore = entriesOf(folder);

        QStringList lines
            = writeInChild(folder, testCase.mounts + QStringList {u"limit"_s, u"4096"_s}, newText + QByteArray(8192, 'a'));
        if (lines == QStringList {u"unsupported"_s})
            GTEST_SKIP() << testCase.label << ": this system lets the test mount nothing";
        // A ramfs goes with the process that mounted it: its file is as the writer reported it.
        const QByteArray written = testCase.mounts.isEmpty()
            ? contents(path)
            : QByteArray::fromBase64(lines.takeLast().section(u' ', 1).toLatin1());

        EXPECT_EQ(lines, (QStringList {u"copy"_s, u"error 无法写入“第一集.md”：文件超出大小限制"_s}));
        EXPECT_EQ(written, oldText);
        EXPECT_EQ(contents(path), oldText);
        EXPECT_EQ(contents(root.filePath(u"剧本/"_s + secondName)), oldText);
        EXPECT_EQ(entriesOf(folder), entriesBefore);
    }
}

// Containers mount single files so; the kernel refuses to rename another file over one.
TEST(AtomicFileWriter, AFileMountedAtItsNameIsWrittenInPlace)
{
    const QTemporaryDir root(TestEnvironment::homePath() + u"/documents-XXXXXX"_s);
    const QString path = makeManuscript(root, false);
    const QString mounted = writeFile(root, u"挂载的文稿.md"_s, oldText);
    const QString folder = root.filePath(u"剧本"_s);
    const QStringList entriesBefore = entriesOf(folder);

    const QStringList lines = writeInChild(folder, {u"bind"_s, mounted}, newText);
    if (lines == QStringList {u"unsupported"_s})
        GTEST_SKIP() << "this system lets the test mount nothing";

    EXPECT_EQ(lines, (QStringList {u"copy"_s, u"saved"_s}));
    EXPECT_EQ(contents(mounted), newText);
    EXPECT_EQ(contents(path), oldText);
    EXPECT_EQ(entriesOf(folder), entriesBefore);
}

// The raw value of an access ACL ("system.posix_acl_access"): version 2, then each entry's tag, permissions
// and id, in the kernel's order.
QByteArray accessAcl(uid_t namedUser)
{
    struct Entry {
        quint16 tag;
        quint16 permissions;
        quint32 id;
    };
    constexpr quint16 userObject = 0x01, user = 0x02, groupObject = 0x04, mask = 0x10, other = 0x20;
    constexpr quint32 noId = quint32(-1);
    const Entry entries[] {{userObject, 6, noId}, {user, 6, namedUser}, {groupObject, 4, noId}, {mask, 6, noId},
        {other, 0, noId}};
    const quint32 version = 2;
    QByteArray value(reinterpret_cast<const char*>(&version), sizeof version);
    for (const Entry& entry : entries)
        value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    return value;
}

std::optional<QByteArray> attribute(const QString& path, const char* name)
{
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t size = ::lgetxattr(QFile::encodeName(path).constData(), name, value.data(), std::size_t(value.size()));
    if (size < 0)
        return std::nullopt;
    value.truncate(size);
    return value;
}

// A teammate granted access by an ACL keeps it, the group keeps only reading (the mode's group bits are the
// ACL's mask), and tags that other programs put on the file stay.
TEST(AtomicFileWriter, AReplacedFileKeepsItsAclAndUserAttributes)
{
    const QTemporaryDir root(TestEnvironment::homePath() + u"/documents-XXXXXX"_s);
    const QString path = makeManuscript(root, false);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QByteArray acl = accessAcl(nobody);
    const QByteArray tag = u"第一稿"_s.toUtf8();
    const QByteArray encodedPath = QFile::encodeName(path);
    if (::setxattr(encodedPath.constData(), "system.posix_acl_access", acl.constData(), std::size_t(acl.size()), 0)
            != 0
        || ::setxattr(encodedPath.constData(), "user.tag", tag.constData(), std::size_t(tag.size()), 0) != 0)
        GTEST_SKIP() << "the test folder's file system keeps no ACL or user attributes: " << std::strerror(errno);
    const struct stat before = statusOf(path);

    EXPECT_EQ(writeHere(root.filePath(u"剧本"_s), newText), QStringList {u"saved"_s});

    EXPECT_EQ(contents(path), newText);
    const struct stat after = statusOf(path);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(path, "user.tag"), tag);
}

// Documents whose file has a second name, so that every save writes it in place, and whose recovery copy is
// written only by the saves.
class SavingKeepsTheFileTest : public ControllerFixture {
protected:
    const ScopedTimings noCopyByTime {*services, std::chrono::hours(1)};
    const QString path = writeFile(fileName, oldText);
    const QString otherPath = folder.filePath(secondName);
    const bool isLinked = ::link(QFile::encodeName(path).constData(), QFile::encodeName(otherPath).constData()) == 0;
};

TEST_F(SavingKeepsTheFileTest, ASaveInPlaceIsTheDocumentsOwnAtTheNextSave)
{
    ASSERT_TRUE(isLinked);
    ManuscriptDocument& document = controller.openDocument(path, false);
    const ino_t inode = statusOf(path).st_ino;

    document.updateText(u"!内景 客厅 夜\n#雨停了。"_s);
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
    EXPECT_EQ(status(document), "已存到文件");
    EXPECT_TRUE(waitUntil([&] { return !copyExists(document.recoveryID()); }));

    document.updateText(u"!内景 客厅 夜\n#雨停了，天亮了。"_s);
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);

    EXPECT_EQ(prompter->outsideChangeQuestions, 0);
    EXPECT_EQ(contents(otherPath), u"!内景 客厅 夜\n#雨停了，天亮了。"_s.toUtf8());
    EXPECT_EQ(statusOf(path).st_ino, inode);
    EXPECT_EQ(statusOf(path).st_nlink, 2u);
    EXPECT_TRUE(waitUntil([&] { return !copyExists(document.recoveryID()); }));
}

TEST_F(SavingKeepsTheFileTest, AWriteInPlaceThatFailsLeavesTheTextInTheRecoveryCopy)
{
    ASSERT_TRUE(isLinked);
    ManuscriptDocument& document = controller.openDocument(path, false);
    document.updateText(u"!内景 客厅 夜\n#雨停了。"_s);
    writer->failInPlaceWith(Error::posix(ENOSPC));

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::failed);

    EXPECT_EQ(status(document), "原稿保存失败，恢复副本已存 · 无法写入“第一集.md”：磁盘空间不足");
    const std::optional<DraftRecord> copy = storedCopy(document.recoveryID());
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->text(), u"!内景 客厅 夜\n#雨停了。"_s);
    EXPECT_EQ(contents(path), oldText);
    EXPECT_TRUE(document.isEdited());
}

// The timed copy and the copy that a save in place writes first go through different workers. A timed copy
// held up on its way to a slow disk lands after a later save's copy of a newer text: the newer copy stays,
// and is what the author finds when the write in place is cut short.
TEST_F(SavingKeepsTheFileTest, ATimedCopyOfAnOlderTextNeverReplacesTheCopyOfALaterSave)
{
    ASSERT_TRUE(isLinked);
    const ScopedTimings copyByTime(*services, 1min);
    const QString olderText = u"!内景 客厅 夜\n#雨停了。"_s;
    const QString newerText = u"!内景 客厅 夜\n#雨停了，天亮了。"_s;
    ManuscriptDocument& document = controller.openDocument(path, false);
    RecoveryFolderLock lock;
    document.updateText(olderText);
    waitPast(1min);
    ASSERT_TRUE(waitUntil([&] { return lock.hasWaitingCopy(); }));
    lock.letLaterCopiesPass();

    document.updateText(newerText);
    writer->failInPlaceWith(Error::posix(ENOSPC));
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::failed);
    const std::string statusAfterSave = status(document);
    lock.release();
    document.waitForPendingWrites();
    QCoreApplication::processEvents();

    const std::optional<DraftRecord> copy = storedCopy(document.recoveryID());
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->text(), newerText);
    EXPECT_EQ(copy->textRevision(), document.buffer().currentRevision());
    EXPECT_THAT(temporaryCopies(), testing::IsEmpty());
    EXPECT_EQ(status(document), statusAfterSave);
}

// The file then holds neither text: the author is told so and where the whole text is, going back to the old
// text does not count as saved, and the program's own write is not taken for another program's change.
TEST_F(SavingKeepsTheFileTest, AWriteInPlaceThatStopsPartWayIsTheProgramsOwnIncompleteFile)
{
    ASSERT_TRUE(isLinked);
    ManuscriptDocument& document = controller.openDocument(path, false);
    document.updateText(u"!内景 客厅 夜\n#雨停了，天亮了，林默推门出去。"_s);
    writer->stopPartWayWith(ENOSPC);

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::failed);

    EXPECT_EQ(status(document),
        "原稿保存失败，恢复副本已存 · “第一集.md”只写入了一部分（磁盘空间不足），文件现在不完整；"
        "完整的文字仍在窗口里，也已存为恢复副本");
    const std::optional<DraftRecord> copy = storedCopy(document.recoveryID());
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->text(), u"!内景 客厅 夜\n#雨停了，天亮了，林默推门出去。"_s);
    EXPECT_NE(contents(path), oldText);

    document.updateText(QString::fromUtf8(oldText));
    EXPECT_TRUE(document.isEdited());
    EXPECT_NE(status(document), "已存到文件");

    writer->stopPartWayWith(std::nullopt);
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
    EXPECT_EQ(contents(path), oldText);
    EXPECT_EQ(prompter->outsideChangeQuestions, 0);
}

}
