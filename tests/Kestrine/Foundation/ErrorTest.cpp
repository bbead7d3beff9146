/*
 * Checks that a POSIX error number becomes an Error that keeps the number as its code and explains
 * it in Chinese, after the action that failed when one is given.
 */
#include "Kestrine/Foundation/Error.h"

#include "KestrinePrinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

TEST(Error, PosixFailuresOfSavingReadInChinese)
{
    struct PosixCase {
        const char* label;
        int errorNumber;
        // An empty action leaves out the colon as well, so the description is the reason alone.
        QString action;
        QString expectedDescription;
    };
    // The last row fetches the system's words with strerror while the test runs, because they
    // depend on the C library and the locale in force.
    const std::vector<PosixCase> cases {
        {"full disk while saving", ENOSPC, u"无法写入“第一集.md”"_s, u"无法写入“第一集.md”：磁盘空间不足"_s},
        {"size limit, no action", EFBIG, QString(), u"文件超出大小限制"_s},
        {"read-only disk", EROFS, QString(), u"磁盘是只读的"_s},
        {"permission", EACCES, QString(), u"没有权限"_s},
        {"quota", EDQUOT, QString(), u"已超出磁盘配额"_s},
        {"disk error", EIO, QString(), u"磁盘读写出错"_s},
        {"a file mounted in its place", EBUSY, u"无法写入“第一集.md”"_s,
            u"无法写入“第一集.md”：文件正被系统占用"_s},
        {"another mount", EXDEV, QString(), u"不能在不同的磁盘或挂载点之间移动文件"_s},
        {"a running program's file", ETXTBSY, QString(), u"文件正被一个运行中的程序使用"_s},
        {"anything else is named in Chinese beside the system's words", EBADF, u"无法写入“第一集.md”"_s,
            u"无法写入“第一集.md”：系统错误（"_s + QString::fromLocal8Bit(std::strerror(EBADF)) + u"）"_s},
    };
    for (const PosixCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const Error error = Error::posix(testCase.errorNumber, testCase.action);
        EXPECT_EQ(error.domain(), u"POSIX"_s);
        EXPECT_EQ(error.code(), testCase.errorNumber);
        EXPECT_EQ(error.description(), testCase.expectedDescription);
    }
}

}
