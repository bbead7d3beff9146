/*
 * Checks in a real editor window that an offered alert leaves the keyboard with the text and
 * answers only when a button is clicked. A Typist types into the text view while the alert
 * appears; its counts are then compared with the text, and the question is found inside the window
 * and clicked.
 */
#include "../Kit/Typist.h"
#include "AppTestSupport.h"
#include "Norvelia/App/ApplicationDialogs.h"
#include "Norvelia/Kit/ClickOnlyQuestion.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QPushButton>

using namespace AppTestSupport;
using KitTestSupport::Typist;

namespace {

// The program's dialogs, over the windows of the application as the program makes it.
class ApplicationDialogsTest : public ApplicationFixture {
protected:
    ApplicationDialogs dialogs;
};

TEST_F(ApplicationDialogsTest, AnOfferedAlertLeavesTheKeysToTheTextAndOnlyAClickAnswers)
{
    application->launch({});
    ASSERT_FALSE(documents().documents().isEmpty());
    EditorWindow& window = windowOf(*documents().documents().constFirst());
    activate(window);
    ScriptTextView* view = window.textView();
    view->setFocus();
    // Counted beforehand, so that only newly typed letters matter.
    const qsizetype lettersBefore = view->toRawText().count(u'a');

    QList<int> answers;
    std::optional<Typist> typist(std::in_place, *view);
    dialogs.offerAlert({u"发现新版本：诺维澜笺 99"_s, u"当前版本：v1.0 → 最新版本：v99.0"_s, {u"前往下载更新"_s, u"稍后"_s}},
        [&answers](int answer) { answers.append(answer); });
    ASSERT_TRUE(waitUntil([&] { return typist->typed >= 12; }));
    // Both counts are copied out first, because reset() destroys the Typist that holds them.
    const int letters = typist->letters;
    const int astray = typist->astray;
    typist.reset();

    EXPECT_EQ(astray, 0);
    EXPECT_EQ(view->toRawText().count(u'a'), lettersBefore + letters);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(QApplication::activeWindow(), &window);
    auto* offer = window.findChild<ClickOnlyQuestion*>();
    ASSERT_TRUE(offer && offer->isVisible());
    QPushButton* download = nullptr;
    for (QPushButton* button : offer->findChildren<QPushButton*>())
        download = button->text() == u"前往下载更新"_s ? button : download;
    ASSERT_TRUE(download);
    QTest::mouseClick(download, Qt::LeftButton);
    // The answer is the button's index in the alert's list, so the first button gives 0.
    EXPECT_EQ(answers, QList {0});
    // The question may outlive the click briefly, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return !window.findChild<ClickOnlyQuestion*>(); }));
}

}
