/*
 * Lays out a real footer at fixed widths and checks which words of a status or note its save label
 * still shows. A test gives the footer its text, sizes and shows it and drains the event queue
 * before reading the label, because the cut depends on the width the layout has settled on. Where
 * the footer is widened afterwards, the whole text has to come back.
 */
#include "Norvelia/Editor/EditorFooter.h"

#include "ManualClock.h"
#include "Norvelia/Document/StorageStatus.h"
#include "Norvelia/Kit/ElidedLabel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// `name` labels the row in a failure message, `state` is turned into the status by
// `storageStatusText`, and `beginning` holds the words that must survive the cut.
struct StatusRow {
    const char* name;
    StorageState state;
    QString beginning;
};

// The long statuses: a failed save with its reason, and another program's change with the reason the
// recovery copy failed.
const StatusRow longStatuses[] = {
    {"SaveFailedCopyKept", {7, 5, 7, false, false, u"无法写入“一部很长的剧本名字的小剧本.txt”：磁盘空间不足"_s, {}, false},
     u"原稿保存失败"_s},
    {"SaveFailedNoCopy", {7, 5, std::nullopt, false, false, u"无法写入“一部很长的剧本名字的小剧本.txt”：权限不足"_s, {}, false},
     u"原稿保存失败"_s},
    {"OutsideChangeCopyFailed",
     {7, 5, std::nullopt, false, true, std::nullopt, u"无法写入恢复副本“一部很长的剧本名字的小剧本”：磁盘空间不足"_s, false},
     u"文件已被其他程序改动"_s},
};

}

TEST(EditorFooter, ALongStatusKeepsItsBeginningAndEndsInAnEllipsisWithTheWholeTextAsItsToolTip)
{
    ManualClock clock;
    EditorFooter footer(clock, [] { return false; }, [] { return false; });
    for (const StatusRow& row : longStatuses) {
        SCOPED_TRACE(row.name);
        const QString status = storageStatusText(row.state);
        ASSERT_TRUE(status.startsWith(row.beginning)) << status.toStdString();
        footer.showStatus(status);
        ElidedLabel& label = *footer.saveLabel();

        footer.resize(560, EditorFooter::footerHeight);
        footer.show();
        QCoreApplication::processEvents();
        const QString narrow = label.shownText();
        EXPECT_TRUE(narrow.startsWith(row.beginning)) << narrow.toStdString();
        EXPECT_TRUE(narrow.endsWith(u"…"_s)) << narrow.toStdString();
        EXPECT_LT(narrow.size(), status.size());
        // `chopped(1)` takes off the ellipsis, which is a single character. What is left must be a
        // prefix of the status, so a label that cut in the middle would fail here.
        EXPECT_TRUE(status.startsWith(narrow.chopped(1))) << narrow.toStdString();
        // The ellipsis counts towards the width too, measured in the label's own font.
        EXPECT_LE(label.fontMetrics().horizontalAdvance(narrow), label.contentsRect().width());
        EXPECT_EQ(label.toolTip(), status);
        EXPECT_EQ(label.text(), status);

        footer.resize(1600, EditorFooter::footerHeight);
        QCoreApplication::processEvents();
        EXPECT_EQ(label.shownText(), status);
        // One footer serves all the rows, so it is hidden again to let the next row go through its
        // own `show()` at 560 px.
        footer.hide();
    }
}

TEST(EditorFooter, ANoteTooLongForItsRoomIsCutAtItsEndAndWholeInItsToolTip)
{
    ManualClock clock;
    EditorFooter footer(clock, [] { return false; }, [] { return false; });
    const QString note = u"已导出 一部很长很长的剧本名字第二季第十二集的正式稿（修订版）.pdf"_s;
    footer.showNote(note, std::chrono::seconds(3));
    footer.resize(480, EditorFooter::footerHeight);
    footer.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(footer.saveLabel()->shownText().startsWith(u"已导出 "_s));
    EXPECT_TRUE(footer.saveLabel()->shownText().endsWith(u"…"_s));
    EXPECT_EQ(footer.saveLabel()->toolTip(), note);
}

// A window with both side panels leaves the footer about 410 px: the status's first words still show, the
// version and then the voice switch making way, and both come back when the footer is wide again.
TEST(EditorFooter, TheStatusFirstWordsTakeTheRoomOfTheVersionAndTheVoiceSwitch)
{
    ManualClock clock;
    EditorFooter footer(clock, [] { return false; }, [] { return false; });
    footer.showDocumentMode(false);
    const QString status = storageStatusText(longStatuses[0].state);
    // The first words end at the first " · ". Without that separator `indexOf` gives -1,
    // `left(-1)` returns the whole status, and the check below would ask for all of it at 410 px.
    const QString firstWords = status.left(status.indexOf(u" · "_s));
    footer.showStatus(status);
    const auto* version = footer.findChild<QWidget*>(u"footer.versionUpdate"_s);
    const auto* voice = footer.findChild<QWidget*>(u"footer.voiceToggle"_s);
    ASSERT_TRUE(version && voice);

    footer.resize(410, EditorFooter::footerHeight);
    footer.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(footer.saveLabel()->shownText().startsWith(firstWords)) << footer.saveLabel()->shownText().toStdString();
    // `isVisible()` is also false for a child of a hidden parent, so this means something only
    // because the footer has been shown.
    EXPECT_FALSE(version->isVisible());

    footer.resize(1600, EditorFooter::footerHeight);
    QCoreApplication::processEvents();
    EXPECT_EQ(footer.saveLabel()->shownText(), status);
    EXPECT_TRUE(version->isVisible());
    EXPECT_TRUE(voice->isVisible());
}
