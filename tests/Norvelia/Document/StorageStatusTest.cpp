/*
 * Checks two texts derived from a StorageState: the short status line and the detail of the
 * question asked after an outside change. Both compare the revision of the text with the revisions
 * held by the file and by the recovery copy, then weigh pending changes and failures. The state is
 * filled by position, so the order of its fields matters to both tests.
 */
#include "Norvelia/Document/StorageStatus.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

TEST(StorageStatus, TheNewestTroubleComesFirstThenWhereTheTextIsKept)
{
    const std::optional<QString> full = u"磁盘已满"_s;
    const std::optional<QString> none;
    const std::optional<quint64> noCopy;
    // The text is at revision 5 throughout.
    struct Row {
        // Revisions are compared with 5: a file at 5 is up to date and one at 4 is behind. An
        // empty draft means that there is no recovery copy.
        std::optional<quint64> disk;
        std::optional<quint64> draft;
        bool isUntitled;
        bool isOutsideChangePending;
        std::optional<QString> saveFailure;
        std::optional<QString> draftFailure;
        bool hasCleanupFailure;
        QString status;
    };
    // A copy is mentioned only if it holds the current text: with the file at 4, a draft at 5 adds
    // "恢复副本已存", while a draft at 3 adds nothing.
    const Row rows[] = {
        {5, noCopy, false, false, none, none, false, u"已存到文件"_s},
        {4, 5, false, false, none, none, false, u"原稿待存 · 恢复副本已存"_s},
        {4, 3, false, false, none, none, false, u"原稿待存"_s},
        {5, noCopy, true, false, none, none, false, u"未命名"_s},
        {0, 5, true, false, none, none, false, u"未命名 · 恢复副本已存"_s},
        {0, noCopy, true, false, none, none, false, u"未命名 · 已编辑"_s},
        {5, noCopy, false, false, none, none, true, u"已存到文件 · 旧恢复副本待清理"_s},
        {4, noCopy, false, false, none, full, false, u"恢复副本写入失败 · 磁盘已满"_s},
        // An outside change outranks a failed copy, and a failed save outranks both ...
        {4, 5, false, true, none, full, false, u"文件已被其他程序改动，未覆盖 · 恢复副本已存"_s},
        {4, noCopy, false, true, none, full, false, u"文件已被其他程序改动，未覆盖 · 恢复副本写入失败 · 磁盘已满"_s},
        {4, noCopy, false, true, none, none, false, u"文件已被其他程序改动，未覆盖"_s},
        {4, 5, false, true, full, full, false, u"原稿保存失败，恢复副本已存 · 磁盘已满"_s},
        {4, noCopy, false, true, full, none, false, u"原稿保存失败 · 磁盘已满"_s},
        // ... but an outside change the text already matches is no trouble.
        {5, noCopy, false, true, none, none, false, u"已存到文件"_s},
    };
    for (const Row& row : rows) {
        const StorageState state {5, row.disk, row.draft, row.isUntitled, row.isOutsideChangePending,
                                  row.saveFailure, row.draftFailure, row.hasCleanupFailure};
        EXPECT_EQ(storageStatusText(state), row.status);
    }
}

// The question names the recovery copy only when one holds the text, and says why when none could be written.
TEST(StorageStatus, TheOutsideChangeQuestionClaimsOnlyTheCopyThatWasWritten)
{
    const auto detail = [](std::optional<quint64> draft, std::optional<QString> draftFailure) {
        // The text is at 5, the file at 4 and an outside change is pending; only the copy and its
        // failure vary.
        return outsideChangeQuestionDetail({5, 4, draft, false, true, std::nullopt, draftFailure, false});
    };
    EXPECT_TRUE(detail(5, std::nullopt).contains(u"你的版本已存为恢复副本，在你下次保存这份文稿之前一直保留"_s));
    // A copy at revision 4 lacks the latest edits, so it has to read just like no copy at all.
    for (const QString& text : {detail(4, u"磁盘空间不足"_s), detail(std::nullopt, u"磁盘空间不足"_s)}) {
        EXPECT_FALSE(text.contains(u"已存为恢复副本"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"没能存为恢复副本（磁盘空间不足）"_s)) << text.toStdString();
    }
    // With neither a copy nor a failure, the question still must not claim a copy.
    EXPECT_FALSE(detail(std::nullopt, std::nullopt).contains(u"已存为恢复副本"_s));
}

}
