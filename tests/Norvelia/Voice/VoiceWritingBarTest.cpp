/*
 * Drives a real, shown voice writing bar through its slots, voice mode, engine states and sound
 * levels, and reads the result back from its child widgets. The fixture owns the bar and finds its
 * controls by object name, so the names in the bar and here must agree. Checks of clicks connect
 * lambdas to the bar's signals and compare what they recorded. Checks of the narrowest width also
 * save pictures to /tmp for a person to look at. A QApplication must exist before the fixture is
 * built, since it creates widgets.
 */
#include "Kestrine/Voice/VoicePreset.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Voice/AvatarSlotView.h"
#include "Norvelia/Voice/CircularAvatarView.h"
#include "Norvelia/Voice/KeycapBadgeView.h"
#include "Norvelia/Voice/StatusDotView.h"
#include "Norvelia/Voice/VoiceBarStatus.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Voice/VoiceWaveformView.h"
#include "Norvelia/Voice/VoiceWritingBar.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using State = VoiceDictationEngine::State;

namespace {

// Each call draws a new id, so two slots made with the same key are still different slots. A test
// that compares ids has to keep the slot it made.
VoiceSlot makeSlot(const QString& key, VoiceSlotKind kind, const QString& name = {},
    std::optional<QByteArray> image = std::nullopt)
{
    return VoiceSlot(QUuid::createUuid(), key, kind, name, std::nullopt, std::move(image));
}

// A picture the avatar can read.
QByteArray pngPicture()
{
    // A real PNG is encoded instead of using made-up bytes, so that the slot's picture can be
    // decoded.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    // The buffer has to be open for writing before save, which then writes the encoded bytes into
    // data.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A bar in a window, as the editor shows it.
class VoiceWritingBarTest : public testing::Test {
protected:
    // isVisible() is true for a child when its ancestors are shown too, so without show() every
    // check that a control is visible would fail. The width of 900 leaves the status texts room to
    // stay on one line; tests of tight layouts resize the bar again.
    VoiceWritingBarTest()
    {
        bar.resize(900, VoiceWritingBar::barHeight);
        bar.show();
    }

    // A child is found when both its type and its name match; otherwise a failure is recorded with
    // the name and null is returned. ASSERT_TRUE can't stand here because it returns without a
    // value, which a function with a result does not allow.
    template <typename T>
    T* control(const QString& name) const
    {
        T* found = bar.findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    QLabel* statusLabel() const { return control<QLabel>(u"voice.status"_s); }
    VoiceWaveformView* meter() const { return control<VoiceWaveformView>(u"voice.meter"_s); }
    QWidget* micButton() const { return control<QWidget>(u"voice.micToggle"_s); }
    QWidget* exitButton() const { return control<QWidget>(u"voice.exit"_s); }
    StatusDotView* statusDot() const { return control<StatusDotView>(u"voice.statusDot"_s); }
    QAbstractButton* downloadButton() const { return control<QAbstractButton>(u"voice.downloadModel"_s); }

    // The bar with the default slots in voice writing, showing the state at the narrowest width the editor
    // gives it, grabbed into the picture.
    void showInTheNarrowestBar(const State& state, const QString& picture)
    {
        // The smallest editor window shows the bar beside the wider of its side columns and that column's rule.
        constexpr int editorWindowMinimumWidth = 630;
        bar.setSlots(VoicePreset::defaultPreset().voiceSlots, std::nullopt);
        bar.setVoiceMode(true);
        bar.updateState(state);
        // Taken after the slots, mode and state are set, so that the size hint counts the controls
        // these bring with them. The larger value wins: if the window leaves 560 but the bar needs
        // 580, the bar is tested at 580.
        const int narrowestWidth =
            std::max(editorWindowMinimumWidth - EditorWindow::outlineWidth - 1, bar.minimumSizeHint().width());
        bar.resize(narrowestWidth, VoiceWritingBar::barHeight);
        // Layout changes are queued as events. Delivering them here settles the geometry before
        // the picture is grabbed and before the caller measures any control.
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        bar.grab().save(picture);
    }

    // The control lies wholly inside the bar.
    void expectInsideTheBar(const QWidget* widget) const
    {
        // A widget's own position is relative to its parent, which may be a nested container.
        // mapTo turns it into the bar's coordinates, and a control that just touches the bar's
        // edge still counts as inside.
        const QRect frame(widget->mapTo(&bar, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(bar.rect().contains(frame)) << widget->objectName().toStdString() << " " << frame.x() << ","
                                                << frame.y() << " " << frame.width() << "x" << frame.height();
    }

    // The status text in at most two lines, each within the label; returns the lines.
    QStringList expectStatusLinesFit() const
    {
        // The line breaks are part of the label's text, so splitting at them gives the lines the
        // bar chose. An empty text still gives one line, as split returns one empty part.
        QLabel* label = statusLabel();
        expectInsideTheBar(label);
        const QStringList lines = label->text().split(u'\n');
        EXPECT_LE(lines.size(), 2);
        // Measured against the contents rectangle, which leaves out frame and margins. With a line
        // height of 15, two lines need 30 pixels there.
        EXPECT_LE(lines.size() * label->fontMetrics().height(), label->contentsRect().height());
        // A space that ends a line takes no room.
        for (const QString& line : lines)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line.trimmed()), label->contentsRect().width())
                << line.toStdString();
        return lines;
    }

    // The test framework builds a new fixture for each test, so slots, mode, state and connections
    // do not carry over from one test to the next.
    VoiceWritingBar bar;
};

}

TEST_F(VoiceWritingBarTest, StatesShowTheirTextsAndColoursWithoutToolTips)
{
    struct Case {
        const char* name;
        State state;
        QString text;
        // A pointer to the palette function is stored instead of a finished colour, so the colour
        // is resolved against the bar's own palette when the row is checked, whichever palette the
        // bar has.
        const AdaptiveColor& (*color)();
        const AdaptiveColor& (*dotColor)();
        bool isMeterShown;
    };
    // The rows run in this order on one bar, and the order matters: the listening row after the
    // error row shows that the meter comes back and the error's text and colour go away.
    const Case cases[] = {
        {"Idle", State::idle(), u"已暂停"_s, &AdaptivePalette::secondaryInkColor, &AdaptivePalette::secondaryInkColor, true},
        {"Listening", State::listening(), u"听写中"_s, &AdaptivePalette::recordingColor, &AdaptivePalette::recordingColor, true},
        {"Paused", State::paused(), u"已暂停"_s, &AdaptivePalette::secondaryInkColor, &AdaptivePalette::secondaryInkColor, true},
        {"Error", State::error(u"麦克风不可用"_s), u"麦克风不可用"_s, &AdaptivePalette::accentColor, &AdaptivePalette::accentColor,
         false},
        {"ListeningAfterAnError", State::listening(), u"听写中"_s, &AdaptivePalette::recordingColor, &AdaptivePalette::recordingColor,
         true},
        {"RequestingPermission", State::requestingPermission(), u"请求权限…"_s, &AdaptivePalette::secondaryInkColor,
         &AdaptivePalette::secondaryInkColor, true},
        {"ModelMissing", State::modelMissing(u"离线模型未下载"_s), u"离线模型未下载"_s, &AdaptivePalette::accentColor,
         &AdaptivePalette::accentColor, false},
        {"WaitingForModel", State::waitingForModel(u"正在校验离线模型 37%…"_s), u"正在校验离线模型 37%…"_s,
         &AdaptivePalette::secondaryInkColor, &AdaptivePalette::secondaryInkColor, false},
    };
    // Outside voice writing the status, its dot, the meter and the exit button are hidden, so the
    // visibility checks below need this first.
    bar.setVoiceMode(true);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        bar.updateState(row.state);
        EXPECT_EQ(statusLabel()->text(), row.text);
        EXPECT_EQ(statusLabel()->palette().color(QPalette::WindowText), row.color().in(bar.palette()));
        EXPECT_EQ(statusDot()->color(), row.dotColor().in(bar.palette()));
        EXPECT_EQ(meter()->isVisible(), row.isMeterShown);
        // Their hover cards explain them; a tool tip would show over the card.
        EXPECT_TRUE(statusLabel()->toolTip().isEmpty());
        EXPECT_TRUE(meter()->toolTip().isEmpty());
        EXPECT_TRUE(statusLabel()->isVisible());
        EXPECT_TRUE(exitButton()->isVisible());
        // In voice writing the microphone button gives way to the exit button, whatever the engine
        // state.
        EXPECT_FALSE(micButton()->isVisible());
    }
}

TEST_F(VoiceWritingBarTest, AMissingModelsCardShowsItsWholeTextAndNoToolTipBesideIt)
{
    // The manual clock lets the test step through the hint's delay without waiting for real time
    // to pass.
    ManualClock clock;
    HoverHint hint(clock, std::chrono::milliseconds(160));
    // The message ends with a full stop on purpose: the hover detail adds to it, and the check
    // below for a doubled full stop would prove nothing without one.
    const State missing = State::modelMissing(u"下载离线模型需要联网，现在连不上模型仓库（主机 huggingface.co 没有找到）。"
                                              u"也可以手动放入模型：把 ggml-small-q8_0.bin（264,464,607 字节）放进文件夹 "
                                              u"/home/author/.local/share/Norvelia/WhisperModels/openai_whisper-small，"
                                              u"再点「下载」。程序先核对文件的大小和 SHA-256，相符才会使用。"_s);
    showInTheNarrowestBar(missing, u"/tmp/voice-bar-offline-message.png"_s);
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));

    // sendEvent delivers the event before it returns, so the enter has been handled when the clock
    // moves. Advancing by exactly the delay of 160 ms must already be enough to show the card.
    QEnterEvent enter(QPointF(2, 2), statusLabel()->mapToGlobal(QPointF(2, 2)), statusLabel()->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(statusLabel(), &enter);
    clock.advance(std::chrono::milliseconds(160));
    ASSERT_TRUE(hint.isCardVisible());
    hint.cardWidget()->grab().save(u"/tmp/voice-bar-offline-card.png"_s);

    EXPECT_TRUE(statusLabel()->toolTip().isEmpty());
    const QString detail = statusHoverSpec(missing).detail;
    // Only the beginning is compared, since the detail may go on after the engine's message.
    EXPECT_TRUE(detail.startsWith(missing.message));
    EXPECT_FALSE(detail.contains(u"。。"_s));
    const QFontMetricsF metrics(ViewFonts::systemFont(11));
    // A lower bound for a card that shows the whole text. The text's width on one line is divided
    // by 232 and rounded up to a number of lines: 1000 pixels give 4.31, so at least 5 lines of
    // height. A card that cut the text off would be lower.
    EXPECT_GE(hint.cardWidget()->height(), std::ceil(metrics.horizontalAdvance(detail) / 232) * metrics.height());
}

TEST_F(VoiceWritingBarTest, TheLongestMessageStaysReadableInTheNarrowestBar)
{
    // The engine's longest message, shown when system dictation is chosen on Linux.
    const QString message =
        u"系统语音识别暂不可用：Linux 没有系统听写服务，请在语音槽设置中将识别引擎切换为「Whisper 离线高精度」并下载模型"_s;
    showInTheNarrowestBar(State::error(message), u"/tmp/voice-bar-longest-message.png"_s);

    const QStringList lines = expectStatusLinesFit();
    // Joining with an empty string undoes the line breaks, so a character dropped or added at a
    // break makes the prefix check below fail.
    const QString shown = lines.join(QString());
    // The rest of the test relies on the ellipsis: it is one character long, and chopped(1) takes
    // it off to leave the part of the message that was kept.
    ASSERT_TRUE(shown.endsWith(u'…'));
    EXPECT_TRUE(message.startsWith(shown.chopped(1)));
    EXPECT_EQ(lines.size(), 2);
    // What the bar cuts off must still be readable in the hover card, so the detail is the full
    // message and not the shortened label text.
    EXPECT_EQ(statusHoverSpec(bar.engineState()).detail, message);
}

TEST_F(VoiceWritingBarTest, TheOfflineModelsMessagesStayReadableInTheNarrowestBar)
{
    struct Case {
        const char* name;
        State state;
    };
    const Case cases[] = {
        {"small-missing", State::modelMissing(u"离线模型未下载：Small 轻快中文版（约 250 MB）"_s)},
        {"turbo-missing", State::modelMissing(u"离线模型未下载：Large-v3 Turbo 旗舰版（约 630 MB）"_s)},
        {"download-failed", State::modelMissing(u"模型异常：模型下载失败：服务器返回 HTTP 404"_s)},
        {"downloading", State::waitingForModel(u"正在下载离线模型 37%…"_s)},
        {"verifying", State::waitingForModel(u"正在校验离线模型 100%…"_s)},
        {"loading", State::waitingForModel(u"正在加载神经网络引擎…"_s)},
        {"processor", State::error(u"这台电脑的处理器不支持离线语音识别（需要 AVX2、FMA）"_s)},
    };
    // One bar takes all the rows, so a control left over from the row before, such as the download
    // button after the last missing model, would be noticed.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        showInTheNarrowestBar(row.state, u"/tmp/voice-bar-model-%1.png"_s.arg(QString::fromUtf8(row.name)));

        // Spaces are removed from both sides below because a line may break at one. What counts is
        // that no other character is lost and no ellipsis is added.
        const QStringList lines = expectStatusLinesFit();
        // Short enough to be read whole.
        EXPECT_EQ(lines.join(QString()).remove(u' '), QString(row.state.message).remove(u' '));
        // The download button takes room from the status text, so the missing-model rows test the
        // tightest case: text, download button and exit button side by side.
        EXPECT_EQ(downloadButton()->isVisible(), row.state.kind == State::Kind::modelMissing);
        if (downloadButton()->isVisible())
            expectInsideTheBar(downloadButton());
        expectInsideTheBar(exitButton());
    }
}

// The state arrives before voice writing starts. The bar has to remember it and bring up the
// button when the mode changes, without a second updateState.
TEST_F(VoiceWritingBarTest, AMissingModelOffersItsDownloadOnlyInVoiceWriting)
{
    int downloads = 0;
    QObject::connect(&bar, &VoiceWritingBar::onDownloadModel, [&] { ++downloads; });
    const State missing = State::modelMissing(u"离线模型未下载：Small 轻快中文版（约 250 MB）"_s);
    bar.updateState(missing);
    EXPECT_FALSE(downloadButton()->isVisible());

    bar.setVoiceMode(true);
    ASSERT_TRUE(downloadButton()->isVisible());
    QTest::mouseClick(downloadButton(), Qt::LeftButton);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(statusHoverSpec(missing).title, u"离线模型未就绪"_s);
    EXPECT_TRUE(statusHoverSpec(missing).detail.startsWith(missing.message));

    bar.updateState(State::waitingForModel(u"正在下载离线模型 1%…"_s));
    EXPECT_FALSE(downloadButton()->isVisible());
    // The detail is the message, a space and a closing remark. A waiting message ends in an
    // ellipsis, so no full stop is put between them.
    EXPECT_EQ(statusHoverSpec(bar.engineState()).detail, u"正在下载离线模型 1%… 就绪后自动开始听写"_s);
    bar.updateState(State::listening());
    EXPECT_FALSE(downloadButton()->isVisible());
}

// Voice mode is never turned on here: the flags follow the engine state alone. Leaving the error
// state must clear the error text back to nullopt, not to an empty string.
TEST_F(VoiceWritingBarTest, FlagsFollowTheEngineState)
{
    bar.updateState(State::requestingPermission());
    EXPECT_TRUE(bar.isRequestingPermission());
    EXPECT_FALSE(bar.isListening());
    bar.updateState(State::error(u"没有权限"_s));
    EXPECT_EQ(bar.errorText(), u"没有权限"_s);
    EXPECT_FALSE(bar.isRequestingPermission());
    bar.updateState(State::listening());
    EXPECT_TRUE(bar.isListening());
    EXPECT_EQ(bar.errorText(), std::nullopt);
    bar.updateState(State::idle());
    EXPECT_FALSE(bar.isListening());
}

TEST_F(VoiceWritingBarTest, OutsideVoiceWritingOnlyTheMicrophoneSlotsAndSettingsShow)
{
    bar.setSlots({makeSlot(u"1"_s, VoiceSlotKind::scene)}, std::nullopt);
    // Listening would show the status, dot and meter in voice writing, so here it can be the mode
    // alone that hides them.
    bar.updateState(State::listening());
    bar.setVoiceMode(false);
    EXPECT_TRUE(micButton()->isVisible());
    EXPECT_TRUE(control<QWidget>(u"voice.config"_s)->isVisible());
    EXPECT_TRUE(bar.slotViews().first()->isVisible());
    // The casts give the braced list a single element type, which the loop needs to deduce it from
    // pointers to different widget classes.
    for (QWidget* hidden : {static_cast<QWidget*>(statusLabel()), static_cast<QWidget*>(meter()), exitButton(),
                            static_cast<QWidget*>(statusDot())})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
}

TEST_F(VoiceWritingBarTest, TilesAreTitledWithTheirFallbackIndices)
{
    const QList<VoiceSlot> slotList = {
        makeSlot(u"1"_s, VoiceSlotKind::scene), makeSlot(u"2"_s, VoiceSlotKind::action),
        makeSlot(u"A"_s, VoiceSlotKind::character, u"林夏"_s), makeSlot(u"B"_s, VoiceSlotKind::character),
        makeSlot(u"C"_s, VoiceSlotKind::character), makeSlot(u"N"_s, VoiceSlotKind::note),
    };
    bar.setSlots(slotList, std::nullopt);
    QList<qint64> indices;
    QStringList titles;
    QStringList names;
    for (const AvatarSlotView* tile : bar.slotViews()) {
        indices << tile->fallbackIndex();
        titles << tile->title();
        names << tile->objectName();
    }
    // Digit keys give their number and the characters A, B and C give 1, 2 and 3. The note's 6
    // matches its place in the list, not the place of N in the alphabet, which is 14.
    EXPECT_EQ(indices, (QList<qint64>{1, 2, 1, 2, 3, 6}));
    // A character's own name wins as title; without one the title is 角色 followed by the slot's
    // key. The other kinds show the name of their kind.
    EXPECT_EQ(titles, (QStringList{u"场景"_s, u"动作"_s, u"林夏"_s, u"角色B"_s, u"角色C"_s, u"备注"_s}));
    EXPECT_EQ(names, (QStringList{u"voice.slot.1"_s, u"voice.slot.2"_s, u"voice.slot.A"_s, u"voice.slot.B"_s,
                                  u"voice.slot.C"_s, u"voice.slot.N"_s}));
    // The tile hands its index on to the avatar inside it: the fifth tile is character C, so 3.
    EXPECT_EQ(bar.slotViews()[4]->avatarView()->fallbackIndex(), 3);

    bar.setSlots({}, std::nullopt);
    EXPECT_TRUE(bar.slotViews().isEmpty());
}

TEST_F(VoiceWritingBarTest, TileHintsFollowVoiceMode)
{
    bar.setSlots({makeSlot(u"B"_s, VoiceSlotKind::character), makeSlot(u"2"_s, VoiceSlotKind::action),
                  makeSlot(u""_s, VoiceSlotKind::paren)},
        std::nullopt);
    // These pointers are used again after setVoiceMode, which therefore has to update the tiles in
    // place. After setSlots the list is read anew.
    const QList<AvatarSlotView*> tiles = bar.slotViews();
    // The name in the hint does not come from the key: an unnamed character with key B reads 角色A
    // here, and B appears as the shortcut.
    EXPECT_EQ(tiles[0]->accessibleName(), u"点击直接语音写作：角色A说话（右键换头像）"_s);
    EXPECT_EQ(tiles[0]->hoverSpec().title, u"角色A说话"_s);
    EXPECT_EQ(tiles[0]->hoverSpec().detail, u"点击直接进入语音口述 · 右键换头像"_s);
    EXPECT_EQ(tiles[0]->hoverSpec().shortcut, u"B"_s);

    bar.setVoiceMode(true);
    EXPECT_EQ(tiles[1]->accessibleName(), u"按 2 键或点击：动作（右键换头像）"_s);
    EXPECT_EQ(tiles[1]->hoverSpec().detail, u"点击或按单键切换持续口述 · 右键换头像"_s);

    // A slot without a key: "?" on the badge, no shortcut, nothing between "按 " and " 键".
    EXPECT_EQ(tiles[2]->keyBadge()->key(), u"?"_s);
    EXPECT_EQ(tiles[2]->objectName(), u"voice.slot."_s);
    EXPECT_EQ(tiles[2]->hoverSpec().shortcut, QString());
    EXPECT_EQ(tiles[2]->accessibleName(), u"按  键或点击：台词指示（右键换头像）"_s);

    // New tiles take the bar's voice mode.
    bar.setSlots({makeSlot(u"A"_s, VoiceSlotKind::character)}, std::nullopt);
    EXPECT_TRUE(bar.slotViews().first()->isVoiceMode());
}

TEST_F(VoiceWritingBarTest, MenusDependOnSlotKindAndPicture)
{
    struct Case {
        const char* name;
        VoiceSlot slot;
        QStringList items;
    };
    const QString upload = u"上传自定义头像…"_s;
    const QString tone = u"切换预置头像色调"_s;
    const QString clear = u"清除自定义头像"_s;
    // Two independent rules show in the rows: the tone item belongs to characters, and the clear
    // item with its separator appears when the slot has a picture.
    const Case cases[] = {
        {"SceneWithoutPicture", makeSlot(u"1"_s, VoiceSlotKind::scene), {upload}},
        {"SceneWithPicture", makeSlot(u"1"_s, VoiceSlotKind::scene, {}, pngPicture()), {upload, u"-"_s, clear}},
        {"CharacterWithoutPicture", makeSlot(u"A"_s, VoiceSlotKind::character), {upload, tone}},
        {"CharacterWithPicture", makeSlot(u"A"_s, VoiceSlotKind::character, {}, pngPicture()),
         {upload, tone, u"-"_s, clear}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        bar.setSlots({row.slot}, std::nullopt);
        // The menu is made without a parent, so the unique_ptr is its sole owner and deletes it
        // before the next row replaces the slots.
        std::unique_ptr<QMenu> menu(bar.slotViews().first()->makeMenu(nullptr));
        QStringList items;
        for (const QAction* action : menu->actions()) {
            // Separators are written as "-" so that one list comparison covers the items, their
            // order and where the separator stands.
            items << (action->isSeparator() ? u"-"_s : action->text());
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
        EXPECT_EQ(items, row.items);
    }
}

TEST_F(VoiceWritingBarTest, ClicksAndMenuItemsReachTheCallbacksWithTheSlot)
{
    // The picture is needed for the clear item, which the test triggers further down.
    const VoiceSlot character = makeSlot(u"A"_s, VoiceSlotKind::character, u"林夏"_s, pngPicture());
    const VoiceSlot scene = makeSlot(u"1"_s, VoiceSlotKind::scene);
    bar.setSlots({scene, character}, std::nullopt);

    // Nothing is wired yet: every click is a no-op.
    QTest::mouseClick(bar.slotViews()[1], Qt::LeftButton);
    QTest::mouseClick(micButton(), Qt::LeftButton);

    // All callbacks write into one list, so the final comparison checks their order and that none
    // fired twice or without its click.
    QStringList heard;
    QObject::connect(&bar, &VoiceWritingBar::onSelectSlot,
        [&](const VoiceSlot& slot) { heard << u"select "_s + slot.characterName(); });
    QObject::connect(&bar, &VoiceWritingBar::onToggleVoice, [&] { heard << u"voice"_s; });
    QObject::connect(&bar, &VoiceWritingBar::onTogglePause, [&] { heard << u"pause"_s; });
    QObject::connect(&bar, &VoiceWritingBar::onOpenConfig,
        [&](QWidget* anchor) { heard << u"config "_s + anchor->objectName(); });
    QObject::connect(&bar, &VoiceWritingBar::onExitVoice, [&] { heard << u"exit"_s; });
    // The id is compared with the character's, so a signal for the wrong slot shows up as "tone ?"
    // in the failure message.
    QObject::connect(&bar, &VoiceWritingBar::onCycleAvatarTone,
        [&](const QUuid& id) { heard << (id == character.id() ? u"tone A"_s : u"tone ?"_s); });
    QObject::connect(&bar, &VoiceWritingBar::onClearAvatar,
        [&](const QUuid& id) { heard << (id == character.id() ? u"clear A"_s : u"clear ?"_s); });

    QTest::mouseClick(bar.slotViews()[1], Qt::LeftButton);
    QTest::mouseClick(micButton(), Qt::LeftButton);
    QTest::mouseClick(control<QWidget>(u"voice.config"_s), Qt::LeftButton);
    // The meter and the exit button are hidden until voice writing is on, so the mode has to
    // change before they are clicked.
    bar.setVoiceMode(true);
    QTest::mouseClick(meter(), Qt::LeftButton);
    QTest::mouseClick(exitButton(), Qt::LeftButton);
    std::unique_ptr<QMenu> menu(bar.slotViews()[1]->makeMenu(nullptr));
    // For a character with a picture the menu holds upload at 0, tone at 1, the separator at 2 and
    // clear at 3.
    menu->actions()[1]->trigger();
    menu->actions()[3]->trigger();
    EXPECT_EQ(heard, (QStringList{u"select 林夏"_s, u"voice"_s, u"config voice.config"_s, u"pause"_s, u"exit"_s,
                                  u"tone A"_s, u"clear A"_s}));
}

TEST_F(VoiceWritingBarTest, TheWindowMayPushSlotsAgainFromATileClick)
{
    const VoiceSlot first = makeSlot(u"A"_s, VoiceSlotKind::character);
    const VoiceSlot second = makeSlot(u"B"_s, VoiceSlotKind::character);
    bar.setSlots({first, second}, std::nullopt);
    int selections = 0;
    // The slots are replaced while the clicked tile is still sending its signal. The bar must not
    // destroy that tile before its click handler has returned, or the handler would go on in a
    // dead object.
    QObject::connect(&bar, &VoiceWritingBar::onSelectSlot, [&](const VoiceSlot& slot) {
        ++selections;
        bar.setSlots({first, second}, slot.id());
    });
    // The tiles are fetched again for each click because the click before may have replaced them.
    // The second click also shows that the tiles are still connected after such a replacement.
    QTest::mouseClick(bar.slotViews()[1], Qt::LeftButton);
    QTest::mouseClick(bar.slotViews()[0], Qt::LeftButton);
    EXPECT_EQ(selections, 2);
    EXPECT_TRUE(bar.slotViews()[0]->isActive());
    EXPECT_FALSE(bar.slotViews()[1]->isActive());
}

TEST_F(VoiceWritingBarTest, ActiveMarksFollowTheActiveSlot)
{
    const QList<VoiceSlot> slotList = {makeSlot(u"1"_s, VoiceSlotKind::scene), makeSlot(u"A"_s, VoiceSlotKind::character)};
    bar.setSlots(slotList, slotList[1].id());
    // The same tiles are read after each change of the active slot, so setActiveSlotID has to mark
    // them in place instead of building new ones.
    const QList<AvatarSlotView*> tiles = bar.slotViews();
    EXPECT_FALSE(tiles[0]->isActive());
    EXPECT_TRUE(tiles[1]->isActive());
    EXPECT_TRUE(tiles[1]->avatarView()->isActive());
    EXPECT_TRUE(tiles[1]->keyBadge()->isActive());

    bar.setActiveSlotID(slotList[0].id());
    EXPECT_TRUE(tiles[0]->isActive());
    EXPECT_FALSE(tiles[1]->keyBadge()->isActive());
    // With no active slot the last mark is removed and no other tile takes it.
    bar.setActiveSlotID(std::nullopt);
    EXPECT_FALSE(tiles[0]->isActive());
    EXPECT_FALSE(tiles[1]->isActive());
}

TEST_F(VoiceWritingBarTest, TheMeterTakesLevelsOnlyWhileListening)
{
    bar.setVoiceMode(true);
    bar.updateState(State::listening());
    bar.updateLevel(0.5f);
    bar.updateLevel(5.0f);
    bar.updateState(State::paused());
    bar.updateLevel(0.8f);
    // The history runs from oldest to newest and starts as zeros. After 0.5 and 5.0 it is 0, 0, 0,
    // 0.5, 5.0; then a single 0 moves everything along, and the 0.8 sent while paused never
    // enters.
    const std::array<float, 5> expected = {0, 0, 0.5f, 5.0f, 0};
    EXPECT_EQ(meter()->history(), expected);
    // Sound is judged over the whole history, so the loud samples still count although the newest
    // one is 0. The 5.0 is stored as it came; barHeight does the limiting.
    EXPECT_TRUE(meter()->isShowingSound());
    EXPECT_EQ(meter()->barHeight(5.0f), 16) << "a level above 1 draws a full bar";
    EXPECT_EQ(meter()->barHeight(-1.0f), 3) << "a negative level draws the minimum";

    // Five samples fill the whole history and push out the loud ones. setLevel speaks to the meter
    // directly, past the bar's check for listening, so it works although the state is paused.
    for (int sample = 0; sample < 5; ++sample)
        meter()->setLevel(0.02f);
    EXPECT_FALSE(meter()->isShowingSound()) << "0.02 is silence";
    // One sample just above the silence limit is enough, even with four silent ones beside it.
    meter()->setLevel(0.03f);
    EXPECT_TRUE(meter()->isShowingSound());
}
