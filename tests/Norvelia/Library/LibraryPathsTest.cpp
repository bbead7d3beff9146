/*
 * Checks the path helpers and the error type on their own, without a library or a fixture. Tables
 * of rows drive the URL and error checks, and a trace names the URL row that failed. The tests
 * share no state and write no files; one of them asks the real file system about a path that must
 * not exist.
 */
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryPaths.h"

#include <gmock/gmock.h>

#include <QUrl>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

TEST(LibraryPaths, RelativeComponentsOfLocalFileUrlsBelowTheRoot)
{
    const struct {
        const char* name;
        QString url;
        // An empty list says the URL is the root itself; nullopt says it lies neither at nor below
        // the root. Dots are resolved before the comparison: /r/a/../../x.md becomes /x.md and
        // gives nullopt, while /r/../r/a.md becomes /r/a.md and gives one component.
        std::optional<QStringList> components;
    } cases[] = {
        {"file below", u"file:///r/a/b.md"_s, QStringList {u"a"_s, u"b.md"_s}},
        {"root itself", u"file:///r"_s, QStringList {}},
        {"root with slash", u"file:///r/"_s, QStringList {}},
        {"localhost", u"file://localhost/r/a.md"_s, QStringList {u"a.md"_s}},
        {"another host", u"file://otherhost/r/a.md"_s, std::nullopt},
        {"another scheme", u"https://example.org/r/a.md"_s, std::nullopt},
        {"dot and dot-dot", u"file:///r/./a/../b.md"_s, QStringList {u"b.md"_s}},
        {"climbing back in", u"file:///r/../r/a.md"_s, QStringList {u"a.md"_s}},
        {"climbing out", u"file:///r/a/../../x.md"_s, std::nullopt},
        {"longer sibling name", u"file:///rx/a.md"_s, std::nullopt},
        {"elsewhere", u"file:///other/a.md"_s, std::nullopt},
        {"escaped blank", u"file:///r/a%20b.md"_s, QStringList {u"a b.md"_s}},
        {"chinese names", u"file:///r/%E5%89%A7%E6%9C%AC/%E7%AC%AC%E4%B8%80%E9%9B%86.md"_s,
            QStringList {u"剧本"_s, u"第一集.md"_s}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(relativeComponents(QUrl(row.url), u"/r"_s), row.components);
    }
}

TEST(LibraryPaths, ChildPathJoinsWithOneSlash)
{
    EXPECT_EQ(childPath(u"/r"_s, u"a.md"), u"/r/a.md"_s);
    // The root "/" already ends in a slash; adding another would give "//a.md".
    EXPECT_EQ(childPath(u"/"_s, u"a.md"), u"/a.md"_s);
}

TEST(LibraryPaths, LstatInfoThrowsThePosixError)
{
    try {
        lstatInfo(u"/no/such/folder/here"_s);
        // Without this line a call that returns normally would pass the test.
        FAIL() << "expected an error";
    } catch (const Kestrine::Error& error) {
        EXPECT_EQ(error.domain(), u"POSIX"_s);
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(LibraryError, DescriptionsDomainAndCodes)
{
    const struct {
        LibraryError::Case errorCase;
        QString description;
    } cases[] = {
        {LibraryError::Case::unavailable, u"无法访问这个文件夹。请检查磁盘或重新选择文件夹。"_s},
        {LibraryError::Case::notLocal, u"请选择已下载到本机的文件夹。"_s},
        {LibraryError::Case::notFolder, u"请选择普通文件夹。"_s},
        {LibraryError::Case::outsideRoot, u"这个项目已移出所选文件夹。"_s},
    };
    // The expected code counts up from 0 with the rows, so the rows must stay in the order of the
    // codes.
    qint64 code = 0;
    for (const auto& row : cases) {
        const LibraryError error(row.errorCase);
        EXPECT_EQ(error.description(), row.description);
        EXPECT_EQ(error.domain(), u"LibraryError"_s);
        EXPECT_EQ(error.code(), code++);
    }
}

}
