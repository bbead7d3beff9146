/*
 * Drives the sidebar's search field with simulated typing and keys, and checks the hits, their
 * locations, the status text and the tree that returns afterwards. Typed text passes through a
 * pause on a hand-moved clock, then searchRequested is emitted and the library's answer replaces
 * the rows. SetUp only fills the library; each test that needs the sidebar calls shownSidebar
 * first, which waits for the tree so that later changes can be told from the first listing.
 * Waiting helpers are needed because listings and searches finish asynchronously.
 */
#include "SidebarTestSupport.h"

#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/SidebarSearch.h"

using namespace SidebarTestSupport;

namespace {

// Two roots named "剧本" in different places and one named "短剧", each with scenes at several depths.
class LibrarySidebarSearchTest : public SidebarFixture {
protected:
    void SetUp() override
    {
        first = makeFolder(path(u"甲/剧本"_s));
        second = makeFolder(path(u"乙/剧本"_s));
        other = makeFolder(path(u"短剧"_s));
        writeFile(first + u"/第一场.md"_s);
        writeFile(first + u"/上集/下层/第二场.md"_s);
        writeFile(second + u"/第三场.md"_s);
        writeFile(other + u"/番外/第四场.md"_s);
        writeFile(other + u"/提纲.txt"_s);
        library = &makeLibrary();
        // The order of adding is the order of the root rows.
        for (const QString& folder : {first, second, other})
            library->addRoot(fileUrl(folder));
    }

    LibrarySidebar& shownSidebar(std::chrono::milliseconds searchDelay = 5ms)
    {
        makeSidebar(*library, searchDelay);
        // Of roots that were in the library before the sidebar was made, just the first is open;
        // the other two show only their own rows.
        waitForRows({u"剧本"_s, u"  上集"_s, u"  第一场.md"_s, u"剧本"_s, u"短剧"_s});
        return *sidebar;
    }

    // The hits as "name | location".
    QStringList hits() const
    {
        QStringList shown;
        for (const std::unique_ptr<SidebarItem>& hit : sidebar->outlineModel()->results())
            shown.append(hit->title() + u" | "_s + hit->detail().value_or(QString()));
        return shown;
    }

    bool waitForStatus(const QString& text) const
    {
        // The helpers return whether the wait succeeded, so a test can assert on it and stop
        // before it reads hits that never came.
        return waitFor([&] { return sidebar->statusLabel()->text() == text; });
    }

    bool waitForHits(int count) const
    {
        return waitFor([&] { return int(sidebar->outlineModel()->results().size()) == count; });
    }

    QString first;
    QString second;
    QString other;
    LocalFolderLibrary* library = nullptr;
};

TEST_F(LibrarySidebarSearchTest, TypingWithinThePauseRunsOneSearchForTheWholeText)
{
    shownSidebar(180ms);
    QSignalSpy searches(sidebar.get(), &LibrarySidebar::searchRequested);
    typeInSearch(u"第一"_s);
    EXPECT_EQ(sidebar->statusLabel()->text(), u"正在搜索…"_s);
    EXPECT_TRUE(sidebar->statusLabel()->isVisible());
    // The tree goes as soon as a query is typed, before the search has even been requested.
    EXPECT_TRUE(rows().isEmpty());
    // The pause is 180 ms: after 179 ms nothing may have been requested, and the one millisecond
    // that follows completes it.
    clock->advance(179ms);
    EXPECT_EQ(searches.count(), 0) << "the pause is not over";
    clock->advance(1ms);
    EXPECT_EQ(searches.count(), 1);
    ASSERT_TRUE(waitForHits(1));
    // Checked again after the hits are in, since a second request could have come while waiting.
    ASSERT_EQ(searches.count(), 1);
    EXPECT_EQ(searches.first().first().toString(), u"第一"_s);
    EXPECT_FALSE(sidebar->statusLabel()->isVisible());
}

TEST_F(LibrarySidebarSearchTest, HitLocationsNameSharedTitlesByPath)
{
    shownSidebar();
    typeInSearch(u"场"_s);
    ASSERT_TRUE(waitForHits(4));
    // Two roots share the title 剧本, so their hits show the root's full path; 短剧 is unique and its
    // title suffices. The hits follow the pinyin of their names: er, san, si, yi.
    EXPECT_EQ(hits(), (QStringList {
                          u"第二场.md | "_s + first + u" / 上集 / 下层"_s,
                          u"第三场.md | "_s + second,
                          u"第四场.md | 短剧 / 番外"_s,
                          u"第一场.md | "_s + first,
                      }));
    EXPECT_EQ(sidebar->outline()->visualRect(rowIndex(u"第三场.md"_s)).height(), SidebarModel::hitRowHeight);
}

TEST_F(LibrarySidebarSearchTest, LocationOfAFileOutsideItsRootIsItsFolder)
{
    const SidebarItems roots = [&] {
        SidebarItems made;
        made.push_back(SidebarItem::makeRootItem({QUuid::createUuid(), u"剧本"_s, first}));
        made.push_back(SidebarItem::makeRootItem({QUuid::createUuid(), u"旧盘"_s, std::nullopt}));
        return made;
    }();
    EXPECT_EQ(SidebarSearch::searchHitLocation(u"/elsewhere/a.md"_s, *roots[0], false), u"/elsewhere"_s);
    // The path begins with the root's text but goes on with "x", so it is a sibling and not below
    // the root. A plain prefix test would get this wrong.
    EXPECT_EQ(SidebarSearch::searchHitLocation(first + u"x/a.md"_s, *roots[0], false), first + u"x"_s);
    // A root without a path has nothing to measure against, so its title is the location even with
    // true passed.
    EXPECT_EQ(SidebarSearch::searchHitLocation(u"/any/a.md"_s, *roots[1], true), u"旧盘"_s);
}

TEST_F(LibrarySidebarSearchTest, StatusSaysNothingMatched)
{
    shownSidebar();
    typeInSearch(u"没有这场"_s);
    ASSERT_TRUE(waitForStatus(u"没有匹配的文稿"_s));
    EXPECT_TRUE(sidebar->statusLabel()->isVisible());
    EXPECT_EQ(sidebar->statusLabel()->toolTip(), u"没有匹配的文稿"_s);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(LibrarySidebarSearchTest, StatusSaysWhyTheSearchFailed)
{
    shownSidebar();
    for (const QString& folder : {first, second, other})
        ASSERT_TRUE(QDir(folder).removeRecursively());
    // Restoring finds the folders gone. The roots remain as bare rows, and with none of them open
    // a search has nothing to read and reports unavailable.
    library->restoreAccess();
    ASSERT_TRUE(waitForRows({u"剧本"_s, u"剧本"_s, u"短剧"_s}));
    typeInSearch(u"场"_s);
    EXPECT_TRUE(waitForStatus(u"搜索失败："_s + LibraryError(LibraryError::Case::unavailable).description()))
        << sidebar->statusLabel()->text().toStdString();
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(LibrarySidebarSearchTest, ResultsOfAStaleQueryAreDropped)
{
    shownSidebar();
    probe->gate.close();
    QSignalSpy searches(sidebar.get(), &LibrarySidebar::searchRequested);
    typeInSearch(u"第一"_s);
    // Both conditions matter: the first search must have been requested and be held at the gate
    // before the text changes.
    ASSERT_TRUE(waitFor([&] { return searches.count() == 1 && probe->gate.hasWaiter(); }));
    // This is added to the text in the field, making 第一场x. The held search for 第一 would hit
    // 第一场.md, so that hit appearing would mean the stale result was shown.
    typeInSearch(u"场x"_s);
    probe->gate.open();
    ASSERT_TRUE(waitForStatus(u"没有匹配的文稿"_s));
    EXPECT_EQ(searches.last().first().toString(), u"第一场x"_s);
    EXPECT_TRUE(hits().isEmpty());
}

TEST_F(LibrarySidebarSearchTest, EmptyingTheQueryBringsTheTreeBackAsItWas)
{
    shownSidebar();
    typeInSearch(u"场"_s);
    ASSERT_TRUE(waitForHits(4));
    sidebar->searchField()->selectAll();
    // Typing over the selection leaves two blanks in the field. A blank query counts as none, so
    // the tree returns at once, without a wait.
    typeInSearch(u"  "_s);
    EXPECT_EQ(rows(), (QStringList {u"剧本"_s, u"  上集"_s, u"  第一场.md"_s, u"剧本"_s, u"短剧"_s}));
    EXPECT_FALSE(sidebar->statusLabel()->isVisible());
}

TEST_F(LibrarySidebarSearchTest, KeysInTheSearchField)
{
    shownSidebar();
    QLineEdit* field = sidebar->searchField();
    field->setFocus();

    // Down leaves a field over an empty outline alone, and moves to the first hit once hits are shown.
    typeInSearch(u"场"_s);
    // The search has not answered yet, so there is no row to move to and no file for Return to
    // open.
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(waitForHits(4));
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_TRUE(sidebar->outline()->hasFocus());
    EXPECT_EQ(selectedTitle(), u"第二场.md"_s);

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList {first + u"/上集/下层/第二场.md"_s});

    // While an input method composes, the keys are the field's.
    QInputMethodEvent composing(u"di"_s, {});
    // Text under composition is not part of text(), which is why the field still reads 场 below.
    // Neither Esc nor Return may act on the sidebar meanwhile.
    QApplication::sendEvent(field, &composing);
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), u"场"_s);
    EXPECT_EQ(opened.size(), 1);
    // An event with neither preedit nor commit text ends the composition without changing the
    // field.
    QInputMethodEvent done;
    QApplication::sendEvent(field, &done);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(rows(), (QStringList {u"剧本"_s, u"  上集"_s, u"  第一场.md"_s, u"剧本"_s, u"短剧"_s}));

    // Esc over blanks is the field's: the blanks stay.
    typeInSearch(u"  "_s);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), u"  "_s);
}

TEST_F(LibrarySidebarSearchTest, ActiveFileIsSelectedAmongTheHitsAndRevealedAfter)
{
    shownSidebar();
    const QString active = other + u"/番外/第四场.md"_s;
    typeInSearch(u"第四"_s);
    ASSERT_TRUE(waitForHits(1));
    sidebar->setActiveFile(active, false);
    EXPECT_EQ(selectedTitle(), u"第四场.md"_s);
    // The hit is selected, but the file's place in the tree cannot be shown while hits are. The
    // reveal therefore stays pending until the query is cleared, and then opens 短剧 and 番外 on its
    // way to the file.
    EXPECT_TRUE(sidebar->isRevealPending());

    QTest::keyClick(sidebar->searchField(), Qt::Key_Escape);
    waitForRows({u"剧本"_s, u"  上集"_s, u"  第一场.md"_s, u"剧本"_s, u"短剧"_s, u"  番外"_s, u"    第四场.md"_s,
        u"  提纲.txt"_s});
    EXPECT_TRUE(waitFor([&] { return selectedTitle() == u"第四场.md"_s; }));
}

TEST_F(LibrarySidebarSearchTest, LibraryChangeRunsTheSearchAgainAtOnce)
{
    // With a pause of an hour the request counted below can only come from the library's change.
    shownSidebar(std::chrono::hours(1));
    QSignalSpy searches(sidebar.get(), &LibrarySidebar::searchRequested);
    typeInSearch(u"提纲"_s);
    writeFile(other + u"/提纲二.txt"_s);
    library->refresh();
    // Read without waiting: the request is made within the call to refresh.
    ASSERT_EQ(searches.count(), 1);
    ASSERT_TRUE(waitForHits(2));
    EXPECT_EQ(hits(), (QStringList {u"提纲.txt | 短剧"_s, u"提纲二.txt | 短剧"_s}));
}

}
