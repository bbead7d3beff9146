/*
 * Drives the application through launches, later requests, re-opening and quitting, and checks
 * which manuscripts, windows, prompts and log lines result. The tests work on the application,
 * document controller and prompters that ApplicationFixture holds, and put the author's answer
 * into documentPrompter->choices before the action that asks for it. What must be done when a call
 * returns is checked at once; what the event loop does later is awaited with waitUntil. Two tests
 * need no launch: they check how links and arguments are read.
 */
#include "AppTestSupport.h"
#include "Norvelia/App/LaunchRequest.h"
#include "Norvelia/App/OnboardingWindow.h"

#include <QSignalSpy>

using namespace AppTestSupport;

namespace {

// Keeps the controller's order, so comparing the result with a list checks the number and order of
// the manuscripts as well as their names.
QStringList displayNames(const DocumentController& controller)
{
    QStringList names;
    for (const ManuscriptDocument* document : controller.documents())
        names.append(document->displayName());
    return names;
}

class LaunchTest : public ApplicationFixture {};

TEST_F(LaunchTest, WithoutFilesOneUntitledManuscriptOpensAndTheRunLogStarts)
{
    application->launch({});
    EXPECT_EQ(displayNames(documents()), QStringList {u"未命名"_s});
    EXPECT_TRUE(windowOf(*documents().documents().constFirst()).isVisible());
    const QStringList lines = logLines(*diagnostics);
    // constFirst() needs a line to answer, so an empty log stops the test here.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_THAT(lines.constFirst().toStdString(), testing::HasSubstr("=== Session Start (Linux)"));
}

// A recovery copy cut short by a kill leaves its temporary file in the recovery folder; the copies stay.
TEST_F(LaunchTest, TheTemporaryOfACopyCutShortGoesAndTheCopiesStay)
{
    // Saved before the launch, so that a whole copy and a broken temporary lie side by side when
    // the program starts.
    const DraftRecord copy(QUuid::createUuid(), u"第一集.md"_s, u"+未存"_s, DocumentFile::Encoding::utf8,
        QDateTime::currentDateTimeUtc(), 1);
    DraftStore::local().save(copy);
    QFile leftover(recoveryFolder() + u"/.part-Ab12Cd"_s);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("{\"id\":");
    leftover.close();

    application->launch({});
    // exists() asks the file system anew by name, so the closed QFile still tells whether the
    // launch removed the file.
    EXPECT_FALSE(leftover.exists());
    EXPECT_TRUE(copyExists(copy.id()));
}

TEST_F(LaunchTest, FilesOnTheCommandLineOpenEachInItsWindow)
{
    const QString first = writeFile(u"甲.md"_s, "+甲\n");
    const QString second = writeFile(u"乙.md"_s, "+乙\n");
    // The first file is named twice: three arguments give two manuscripts, and the repeated one
    // gets no second window.
    application->launch({.files = {first, second, first}, .urls = {}});
    EXPECT_EQ(displayNames(documents()), (QStringList {u"甲.md"_s, u"乙.md"_s}));
    for (const ManuscriptDocument* document : documents().documents())
        EXPECT_EQ(document->windows().size(), 1);
}

TEST_F(LaunchTest, AFileThatCannotBeOpenedIsShownAndAnUntitledManuscriptTakesItsPlace)
{
    application->launch({.files = {folder.filePath(u"没有.md"_s)}, .urls = {}});
    // The exact count shows that the author is told once, and guards the constFirst() below.
    ASSERT_EQ(prompter->errors.size(), 1);
    EXPECT_THAT(prompter->errors.constFirst().toStdString(), testing::HasSubstr("没有.md"));
    EXPECT_EQ(displayNames(documents()), QStringList {u"未命名"_s});
    for (const QString& line : logLines(*diagnostics))
        EXPECT_FALSE(line.contains(u"ERROR/"_s)) << "reading failures are shown, not logged";
}

TEST_F(LaunchTest, ALinkAloneOpensOneUntitledManuscriptAndStartsVoiceWritingInIt)
{
    // Two links in one request still make a single manuscript, and a link without slashes counts
    // like one with them.
    application->launch({.files = {}, .urls = {QUrl(u"norvelia://idea"_s), QUrl(u"NORVELIA:x"_s)}});
    EXPECT_EQ(displayNames(documents()), QStringList {u"未命名"_s});
    EditorWindow& window = windowOf(*documents().documents().constFirst());
    // The window is new here, so voice writing may start only after launch() has returned; in a
    // window already open it is on when the request returns, as the next test checks.
    EXPECT_TRUE(waitUntil([&window] { return window.isVoiceWritingActive(); }));
}

TEST_F(LaunchTest, ALinkWithAWindowOpenStartsVoiceWritingThereWithoutANewManuscript)
{
    application->launch({});
    EditorWindow& window = windowOf(*documents().documents().constFirst());
    window.showMinimized();
    // The file link among the urls opens nothing, which is why the count stays at one; files to
    // open travel in the request's files.
    application->handleRequest({.files = {}, .urls = {QUrl(u"Norvelia:capture"_s), QUrl(u"file:///tmp/x.md"_s)}});
    EXPECT_EQ(documents().documents().size(), 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVoiceWritingActive());
}

TEST_F(LaunchTest, OnlyTheNorveliaSchemeCounts)
{
    // "norvelia2" begins with the right letters, so comparing only the start of the text would let
    // it through. "norvelia" without a colon is a relative path to QUrl and has no scheme.
    const struct {
        const char* name;
        QString url;
        bool isNorvelia;
    } rows[] = {
        {"lower case", u"norvelia://idea"_s, true},
        {"capitals", u"NORVELIA:idea"_s, true},
        {"mixed case", u"NorVelia:"_s, true},
        {"longer scheme", u"norvelia2://idea"_s, false},
        {"file", u"file:///tmp/a.md"_s, false},
        {"no scheme", u"norvelia"_s, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isNorveliaUrl(QUrl(row.url)), row.isNorvelia) << row.name;
}

TEST_F(LaunchTest, ArgumentsBecomeAbsoluteFilesAndLinks)
{
    // Seven arguments give four files and one link. A relative path is joined to the given folder
    // and its ".." folded, so "../上层/稿.txt" from /work/folder becomes /work/上层/稿.txt; a file link
    // becomes a plain path; the web link and the empty argument are dropped.
    const LaunchRequest request = LaunchRequest::fromArguments(
        {u"剧本.md"_s, u"../上层/稿.txt"_s, u"/abs/一.md"_s, u"file:///abs/二.md"_s, u"norvelia://idea"_s,
            u"https://example.com/x"_s, QString()},
        u"/work/folder"_s);
    EXPECT_EQ(request.files,
        (QStringList {u"/work/folder/剧本.md"_s, u"/work/上层/稿.txt"_s, u"/abs/一.md"_s, u"/abs/二.md"_s}));
    EXPECT_EQ(request.urls, QList {QUrl(u"norvelia://idea"_s)});
    // The JSON is what one launch hands to another, so nothing may be lost on the way there and
    // back.
    EXPECT_EQ(LaunchRequest::fromJson(request.toJson()), request);
    EXPECT_FALSE(LaunchRequest::fromJson("not json").has_value());
    // Valid JSON with nothing usable in it gives an empty request, while text that is not JSON
    // gives no request.
    EXPECT_TRUE(LaunchRequest::fromJson(R"({"files":["relative.md"],"urls":["https://x"]})")->isEmpty())
        << "relative paths and other schemes are not taken from another process";
}

TEST_F(LaunchTest, ReopenWithAWindowBringsItForward)
{
    application->launch({});
    EditorWindow& window = windowOf(*documents().documents().constFirst());
    window.showMinimized();
    EXPECT_TRUE(application->reopen());
    EXPECT_EQ(documents().documents().size(), 1);
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(LaunchTest, ReopenWithADocumentButNoWindowMakesNothing)
{
    // This makes a document without a window, so the re-open meets a state that is neither "a
    // window is open" nor "nothing is open".
    application->makeUntitledManuscript();
    EXPECT_TRUE(application->reopen());
    EXPECT_EQ(documents().documents().size(), 1);
    EXPECT_TRUE(documents().documents().constFirst()->windows().isEmpty());
}

TEST_F(LaunchTest, ReopenWithNoDocumentOpensAnUntitledManuscript)
{
    EXPECT_TRUE(application->reopen());
    EXPECT_EQ(displayNames(documents()), QStringList {u"未命名"_s});
    // A manuscript exists by now, so the empty request finds it and adds none.
    application->handleRequest({});
    EXPECT_EQ(documents().documents().size(), 1) << "an empty request from a second launch is a re-open";
}

TEST_F(LaunchTest, ClosingTheLastWindowQuitsAfterTheReview)
{
    application->launch({});
    ManuscriptDocument& document = *documents().documents().constFirst();
    EditorWindow& window = windowOf(document);
    document.updateText(u"+改过"_s);
    // The raised change count marks the manuscript as having unsaved work, which the close below
    // asks about.
    document.updateChangeCount(ManuscriptDocument::Change::done);

    // Cancelling refuses the close: the manuscript and its visible window both stay.
    documentPrompter->choices = {DocumentPrompter::ReviewChoice::cancel};
    window.close();
    EXPECT_EQ(documentPrompter->reviews, 1);
    EXPECT_EQ(documents().documents().size(), 1);
    EXPECT_TRUE(window.isVisible());

    documentPrompter->choices = {DocumentPrompter::ReviewChoice::dontSave};
    window.close();
    // The program ends some time after close() returns, so the count of quits is awaited.
    ASSERT_TRUE(waitUntil([this] { return quits == 1; }));
    EXPECT_TRUE(documents().documents().isEmpty());
}

TEST_F(LaunchTest, ATrayItemKeepsTheProgramRunningWithoutWindows)
{
    application->launch({});
    // Set by hand, with no tray item present: the flag alone decides whether closing the last
    // window quits.
    application->keepsRunningWithoutWindows = true;
    const QPointer<EditorWindow> window = &windowOf(*documents().documents().constFirst());
    window->close();
    // The zero below means something only once the window is really gone; straight after close()
    // the quit might merely be pending.
    ASSERT_TRUE(waitUntil([&window] { return window.isNull(); }));
    EXPECT_EQ(quits, 0);
    application->quit();
    EXPECT_EQ(quits, 1) << "quitting from the menu still ends the program";
}

TEST_F(LaunchTest, QuittingStopsWhenTheAuthorCancelsTheReview)
{
    application->launch({});
    ManuscriptDocument& document = *documents().documents().constFirst();
    document.updateText(u"+改过"_s);
    document.updateChangeCount(ManuscriptDocument::Change::done);
    documentPrompter->choices = {DocumentPrompter::ReviewChoice::cancel};
    application->quit();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(documents().documents().size(), 1);
}

TEST_F(LaunchTest, TheWelcomeWindowAndTheUpdateCheckFollowTheLaunch)
{
    // The fixture's application goes before another is made with different services.
    application.reset();
    ApplicationServices onboarding = testApplicationServices();
    onboarding.showsOnboarding = true;
    makeApplication(onboarding);
    application->launch({});
    ASSERT_TRUE(waitUntil([] { return OnboardingWindow::current() && OnboardingWindow::current()->isVisible(); }));
    // Finishing marks the welcome as seen, and the second application below finds that mark.
    OnboardingWindow::current()->finishOnboarding();

    application.reset();
    makeApplication(onboarding);
    // The spy is connected before launch() so that it cannot miss the signal.
    QSignalSpy finished(application.get(), &VelvaneApplication::launchFinished);
    application->launch({});
    // Without this wait, a missing window could simply mean that the launch had not come to it
    // yet.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(OnboardingWindow::current(), nullptr) << "seen once, it does not come back at launch";
}

}
