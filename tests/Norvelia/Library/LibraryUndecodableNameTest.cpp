#include "LibraryTestSupport.h"

#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

using namespace LibraryTestSupport;

namespace {

class LibraryUndecodableNameTest : public LibraryFixture {};

// Names whose bytes do not come back from their decoded text would open or save another file: a byte
// that is not UTF-8 decodes to U+FFFD, and a leading byte-order mark is dropped, so "\xEF\xBB\xBF第一场.md"
// would read as the real "第一场.md".
TEST_F(LibraryUndecodableNameTest, NamesThatDoNotEncodeBackAreNeitherListedNorFound)
{
    const QString root = makeFolder(path(u"root"_s));
    writeFile(root + u"/第一场.md"_s);
    const QByteArray folder = QFile::encodeName(root);
    const QList<QByteArray> rawPaths {
        folder + "/\xEF\xBB\xBF\xE7\xAC\xAC\xE4\xB8\x80\xE5\x9C\xBA.md",
        folder + "/\xE7\xAC\xAC\xFF\xE5\x9C\xBA.md",
        folder + "/\xC0\xAF\xE5\x9C\xBA.md",
    };
    // QTemporaryDir removes by decoded names, which do not reach these files.
    const auto removeRawFiles = qScopeGuard([&] {
        for (const QByteArray& rawPath : rawPaths)
            ::unlink(rawPath.constData());
    });
    for (const QByteArray& rawPath : rawPaths) {
        const int file = ::open(rawPath.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0) << rawPath.toHex().toStdString();
        ::close(file);
    }

    LocalFolderLibrary& library = makeLibrary();
    const QUuid rootID = library.addRoot(fileUrl(root));
    const LibraryOutcome<QList<LibraryEntry>> listed = awaitOutcome(library.children(fileUrl(root), rootID));
    ASSERT_TRUE(listed.value);
    EXPECT_EQ(relativeNames(*listed.value, root), QStringList {u"第一场.md"_s});
    const LibraryOutcome<QList<LibraryEntry>> found = awaitOutcome(library.search(u"场"_s));
    ASSERT_TRUE(found.value);
    EXPECT_EQ(relativeNames(*found.value, root), QStringList {u"第一场.md"_s});
}

}
