/*
 * Drives the voice slot panel, its engine card and the popover around them as a user would, with
 * clicks, keys and typed text, and checks what they show and hand on. Edits stay in the panel's
 * rows until they are confirmed; confirming emits the preset first and then the wish to close. The
 * engine card mirrors a manager whose model files, server and hash step the tests control. A
 * manager has to outlive the panels and cards built on it, so tests that need another one replace
 * it before building them. The last tests measure layout after posted events have been delivered.
 */
#include "DictationTestDoubles.h"
#include "LocalModelServer.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/SegmentButton.h"
#include "Norvelia/Voice/CircularAvatarView.h"
#include "Norvelia/Voice/VoiceConfigPopover.h"
#include "Norvelia/Voice/VoiceEngineCard.h"
#include "Norvelia/Voice/VoiceSlotConfigViewController.h"
#include "Norvelia/Voice/WhisperModelCheck.h"
#include "OfflineModelSetup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace VoiceTestSupport;

namespace {

// Gives the slot a fresh id and leaves tone and picture unset.
VoiceSlot makeSlot(const QString& key, VoiceSlotKind kind, const QString& name = {})
{
    return VoiceSlot(QUuid::createUuid(), key, kind, name);
}

// The kind popup lists its entries in the order of allVoiceSlotKinds, so a kind's position there
// is also its index in the popup.
int kindIndex(VoiceSlotKind kind)
{
    return int(std::find(allVoiceSlotKinds.begin(), allVoiceSlotKinds.end(), kind) - allVoiceSlotKinds.begin());
}

QStringList keysOf(const QList<VoiceSlot>& voiceSlots)
{
    QStringList keys;
    for (const VoiceSlot& slot : voiceSlots)
        keys << slot.key();
    return keys;
}

// A panel on a manager of its own world, recording what it hands to its owner.
class VoiceSlotConfigTest : public testing::Test {
protected:
    // Keeps requests to the loopback servers of these tests from going through a proxy set on the
    // machine.
    VoiceSlotConfigTest() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // The panel is built on the manager as it stands at the call, so a test that wants another
    // manager replaces it first. The handlers write into the fixture, which outlives the panel
    // because the tests hold the panel in a local variable.
    std::unique_ptr<VoiceSlotConfigViewController> makePanel(QList<VoiceSlot> voiceSlots, QStringList known = {})
    {
        auto panel = std::make_unique<VoiceSlotConfigViewController>(std::move(voiceSlots), std::move(known), *manager);
        QObject::connect(panel.get(), &VoiceSlotConfigViewController::onSave, [this](const VoicePreset& preset) {
            // Save and close go into one list, so a test can check their order as well as their
            // number.
            heard << u"save"_s;
            saved = preset;
        });
        QObject::connect(panel.get(), &VoiceSlotConfigViewController::onClose, [this] { heard << u"close"_s; });
        panel->show();
        return panel;
    }

    // Declared before the manager, which is built from its services. Members are destroyed in
    // reverse order, so the manager ends first.
    OfflineModelSetup setup;
    std::unique_ptr<WhisperOfflineManager> manager = std::make_unique<WhisperOfflineManager>(setup.services());
    QStringList heard;
    // Empty until the first save, which lets a test tell "nothing saved" from an empty preset. A
    // later save replaces an earlier one.
    std::optional<VoicePreset> saved;
};

}

TEST_F(VoiceSlotConfigTest, RowsAreReadBackNormalised)
{
    // The id, tone and picture have no text field in the row, so they have to be carried over from
    // the slot when the rows are read back.
    const VoiceSlot toned(QUuid::createUuid(), u"A", VoiceSlotKind::character, u"林夏", 5, QByteArray("picture"));
    auto panel = makePanel({makeSlot(u"1"_s, VoiceSlotKind::scene), toned, makeSlot(u"B"_s, VoiceSlotKind::character),
        makeSlot(u"C"_s, VoiceSlotKind::character)});
    const auto& rows = panel->rowControls();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_FALSE(rows[0].nameField->isEnabled());
    EXPECT_EQ(rows[0].nameField->placeholderText(), u"—"_s);
    EXPECT_EQ(rows[1].nameField->placeholderText(), u"输入角色名（留空自动匹配）"_s);
    EXPECT_EQ(rows[0].avatar->objectName(), u"0"_s);
    EXPECT_EQ(rows[3].avatar->fallbackIndex(), 3);

    // The edits cover a key that is too long and in lower case, a key of spaces, a key that is a
    // symbol, and names typed before the kind changes to one without a name.
    rows[0].keyField->setText(u"a1"_s);
    rows[1].keyField->setText(u"  "_s);
    rows[1].nameField->setText(u"  苏木 "_s);
    rows[2].keyField->setText(u"!"_s);
    rows[2].nameField->setText(u"写了又改"_s);
    rows[2].kindPopup->setCurrentIndex(kindIndex(VoiceSlotKind::action));
    // Switching to a kind that takes no name clears the field as well as disabling it, so the old
    // text cannot return with a later switch.
    EXPECT_FALSE(rows[2].nameField->isEnabled());
    EXPECT_EQ(rows[2].nameField->text(), QString());
    EXPECT_EQ(rows[2].nameField->placeholderText(), u"无需填写"_s);
    rows[3].nameField->setText(u"不算数"_s);
    rows[3].kindPopup->setCurrentIndex(kindIndex(VoiceSlotKind::note));
    rows[0].kindPopup->setCurrentIndex(kindIndex(VoiceSlotKind::character));
    EXPECT_TRUE(rows[0].nameField->isEnabled());
    EXPECT_EQ(rows[0].nameField->placeholderText(), u"留空自动匹配人物"_s);

    const QList<VoiceSlot> collected = panel->collectRows();
    // "a1" is cut to its first character and raised to "A". Neither the spaces nor "!" hold a
    // usable key, so both become "Z", and two rows may share it. The untouched "C" stays.
    EXPECT_EQ(keysOf(collected), (QStringList{u"A"_s, u"Z"_s, u"Z"_s, u"C"_s}));
    EXPECT_EQ(collected[0].kind(), VoiceSlotKind::character);
    EXPECT_EQ(collected[1].characterName(), u"苏木"_s);
    // The edited row is still the same slot: it keeps its id, tone and picture although key and
    // name have changed.
    EXPECT_EQ(collected[1].id(), toned.id());
    EXPECT_EQ(collected[1].avatarToneIndex(), 5);
    EXPECT_EQ(collected[1].avatarImageData(), QByteArray("picture"));
    EXPECT_EQ(collected[2].kind(), VoiceSlotKind::action);
    EXPECT_EQ(collected[2].characterName(), QString());
    EXPECT_EQ(collected[3].characterName(), QString()) << "a note keeps no name";
}

TEST_F(VoiceSlotConfigTest, AddedSlotsTakeTheFirstFreeKey)
{
    auto panel = makePanel(VoicePreset::defaultPreset().voiceSlots);
    QStringList added;
    for (int count = 0; count < 6; ++count) {
        panel->addSlot();
        const VoiceSlot& slot = panel->workingSlots().last();
        added << slot.key();
        EXPECT_EQ(slot.kind(), VoiceSlotKind::character);
        EXPECT_EQ(slot.characterName(), QString());
        // The built-in preset has eight slots, so the first added one sits at index 8 and takes
        // tone 8 % 8 = 0, the next takes 1, and the sixth takes 5.
        EXPECT_EQ(slot.avatarToneIndex(), (8 + count) % 8);
    }
    // The built-in keys are 1, 2 and A to F. G, H, Z, X and N are free and are used up in that
    // order; the sixth addition finds none free and repeats N.
    EXPECT_EQ(added, (QStringList{u"G"_s, u"H"_s, u"Z"_s, u"X"_s, u"N"_s, u"N"_s}));
    EXPECT_EQ(panel->rowControls().size(), 14);
}

TEST_F(VoiceSlotConfigTest, RemovingARowKeepsTheEditsOfTheOthersButNeverTheLastRow)
{
    auto panel = makePanel({makeSlot(u"A"_s, VoiceSlotKind::character), makeSlot(u"B"_s, VoiceSlotKind::character),
        makeSlot(u"C"_s, VoiceSlotKind::character)});
    // These edits exist only in the fields when the middle row is removed, so the removal has to
    // take them over before the rows change.
    panel->rowControls()[0].nameField->setText(u"林夏"_s);
    panel->rowControls()[2].keyField->setText(u"q"_s);
    QTest::mouseClick(panel->rowControls()[1].removeButton, Qt::LeftButton);
    ASSERT_EQ(panel->rowControls().size(), 2);
    // The rows are asked for again after a removal because the indexes shift: C moves from 2 to 1.
    // Its typed "q" now shows as "Q", the same normal form that collectRows() gives.
    EXPECT_EQ(panel->rowControls()[0].nameField->text(), u"林夏"_s);
    EXPECT_EQ(panel->rowControls()[1].keyField->text(), u"Q"_s);

    panel->removeSlot(0);
    ASSERT_EQ(panel->rowControls().size(), 1);
    // With one row left its button is disabled, and the direct call below is refused too, so the
    // panel cannot become empty.
    EXPECT_FALSE(panel->rowControls()[0].removeButton->isEnabled());
    panel->removeSlot(0);
    EXPECT_EQ(panel->rowControls().size(), 1);
    // An index beyond the rows has to be ignored as well.
    panel->removeSlot(7);
    EXPECT_EQ(panel->rowControls().size(), 1);
}

TEST_F(VoiceSlotConfigTest, ACharacterNameFillsTheFirstEmptyCharacterRow)
{
    struct Case {
        const char* name;
        QStringList names;
        QList<VoiceSlotKind> kinds;
        QStringList expected;
    };
    using enum VoiceSlotKind;
    // The name goes to the first character row that is blank once trimmed. If every character row
    // has a name, the first of them is overwritten, and without a character row nothing changes.
    // In "OnlyCharacterRows" the blank row 0 is an action and is passed over, so the name replaces
    // the one in row 1.
    const Case cases[] = {
        {"FirstEmptyRow", {u"林夏"_s, u""_s, u""_s}, {character, character, character}, {u"林夏"_s, u"苏木"_s, u""_s}},
        {"SpacesCountAsEmpty", {u"林夏"_s, u"   "_s, u""_s}, {character, character, character},
         {u"林夏"_s, u"苏木"_s, u""_s}},
        {"AllNamedReplacesTheFirst", {u"林夏"_s, u"老周"_s}, {character, character}, {u"苏木"_s, u"老周"_s}},
        {"OnlyCharacterRows", {u""_s, u"林夏"_s}, {action, character}, {u""_s, u"苏木"_s}},
        {"NoCharacterRow", {u""_s}, {scene}, {u""_s}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QList<VoiceSlot> voiceSlots;
        // Keys run from A upwards with the index, so three names give A, B and C.
        for (qsizetype index = 0; index < row.names.size(); ++index)
            voiceSlots << makeSlot(QString(QChar(char16_t(u'A' + index))), row.kinds[index]);
        auto panel = makePanel(voiceSlots);
        // The names are typed into the fields, not only set in the slots, because filling has to
        // go by what the rows show at that moment.
        for (qsizetype index = 0; index < row.names.size(); ++index)
            panel->rowControls()[index].nameField->setText(row.names[index]);
        panel->fillCharacter(u"苏木"_s);
        QStringList names;
        for (const auto& controls : panel->rowControls())
            names << controls.nameField->text();
        EXPECT_EQ(names, row.expected);
    }
}

TEST_F(VoiceSlotConfigTest, ChipsOfferTheFirstSixNamesAsWritten)
{
    // Without known names there are no chips, and the heading for them is absent too. Each
    // temporary panel lives to the end of its statement, long enough for the calls on it.
    EXPECT_TRUE(makePanel({makeSlot(u"A"_s, VoiceSlotKind::character)})->characterChips().isEmpty());
    EXPECT_FALSE(makePanel({makeSlot(u"A"_s, VoiceSlotKind::character)})
                     ->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively)
                     ->text()
                     .startsWith(u"本稿人物"_s));

    // Seven names for six chips, so the last one has to be left out.
    const QStringList known = {u"林夏"_s, u"A&B"_s, u"老周"_s, u"苏木"_s, u"阿青"_s, u"小满"_s, u"第七人"_s};
    auto panel = makePanel({makeSlot(u"A"_s, VoiceSlotKind::character)}, known);
    const QList<QAbstractButton*>& chips = panel->characterChips();
    ASSERT_EQ(chips.size(), 6);
    // "&" would mark a mnemonic and vanish from the title; the chip shows the name as written.
    const QAbstractButton* ampersand = chips[1];
    EXPECT_TRUE(QKeySequence::mnemonic(ampersand->text()).isEmpty());
    // In a button title "&&" stands for one visible "&". Undoing the doubling must give back the
    // name as written.
    EXPECT_EQ(QString(ampersand->text()).replace(u"&&"_s, u"&"_s), u"A&B"_s);
    QTest::mouseClick(chips[1], Qt::LeftButton);
    // The chip fills in the plain name and not its title, which would put "A&&B" into the field.
    EXPECT_EQ(panel->rowControls()[0].nameField->text(), u"A&B"_s);
}

TEST_F(VoiceSlotConfigTest, ConfirmHandsOverTheRowsThenCloses)
{
    auto panel = makePanel({makeSlot(u"A"_s, VoiceSlotKind::character)});
    // Replaces the single row with the eight built-in ones, in the panel only.
    panel->resetDefaults();
    EXPECT_TRUE(heard.isEmpty()) << "resetting stores nothing";
    EXPECT_EQ(keysOf(panel->workingSlots()),
        (QStringList{u"1"_s, u"2"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}));
    // Row 2 is slot "A", the first after the rows "1" and "2". The name is typed after the reset,
    // so the saved preset has to come from the fields.
    panel->rowControls()[2].nameField->setText(u"林夏"_s);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"voice.confirm"_s), Qt::LeftButton);
    // The owner gets the preset before it is asked to close the panel.
    EXPECT_EQ(heard, (QStringList{u"save"_s, u"close"_s}));
    ASSERT_TRUE(saved);
    EXPECT_EQ(keysOf(saved->voiceSlots), keysOf(panel->workingSlots()));
    EXPECT_EQ(saved->voiceSlots[2].characterName(), u"林夏"_s);
}

TEST_F(VoiceSlotConfigTest, TheEngineCardFollowsTheManager)
{
    LocalModelServer server;
    const QByteArray model(400'000, 'm');
    setup.pinModel(WhisperModelTier::small, model, u"ggml-small-q8_0.bin"_s);
    // The server sends part of the file and then waits, which holds the download in progress for
    // as long as the checks need.
    server.serve(setup.catalog.entry(WhisperModelTier::small).file.name, LocalModelServer::Response::heldHalfway(model));
    WhisperOfflineServices services = setup.services();
    services.repository = server.repository();
    // The fixture's first manager was made without this server's address, so a new one is built
    // before the card.
    manager = std::make_unique<WhisperOfflineManager>(services);

    // A system recognizer that works, so that both engines can be chosen.
    VoiceEngineCard engineCard(*manager, std::make_shared<DictationTestDoubles::FakeSpeechRecognizer>());
    engineCard.show();
    VoiceEngineCard* card = &engineCard;
    EXPECT_TRUE(card->whisperSegment()->isChecked());
    EXPECT_TRUE(card->whisperRow()->isVisible());
    EXPECT_EQ(card->tierPopup()->count(), 2);
    EXPECT_EQ(card->modelActionButton()->text(), u"下载并启用"_s);
    EXPECT_EQ(card->modelStatusLabel()->text(), manager->statusText());
    EXPECT_TRUE(card->systemSegment()->isEnabled());
    EXPECT_FALSE(card->systemNoteLabel()->isVisible());

    QTest::mouseClick(card->systemSegment(), Qt::LeftButton);
    EXPECT_EQ(manager->selectedEngineKind(), VoiceEngineKind::appleSystem);
    EXPECT_FALSE(card->whisperRow()->isVisible());
    // The note explains why system dictation is unavailable. This recognizer works, so the note
    // stays hidden even with the system engine chosen.
    EXPECT_FALSE(card->systemNoteLabel()->isVisible());
    QTest::mouseClick(card->whisperSegment(), Qt::LeftButton);
    EXPECT_EQ(manager->selectedEngineKind(), VoiceEngineKind::whisperOffline);
    EXPECT_TRUE(card->whisperRow()->isVisible());

    QTest::mouseClick(card->modelActionButton(), Qt::LeftButton);
    // Both conditions are needed: the server may have sent its half before the manager has read
    // any of it and moved its progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.isHalfwaySent && manager->status().progress > 0.01; }, 20000));
    EXPECT_EQ(card->modelActionButton()->text(), u"下载中…"_s);
    EXPECT_FALSE(card->modelActionButton()->isEnabled());
    EXPECT_TRUE(card->progressBar()->isVisible());
    // Dividing by the maximum keeps the check free of the bar's own scale, and the tolerance
    // allows for rounding to its whole steps.
    EXPECT_NEAR(card->progressBar()->value() / double(card->progressBar()->maximum()), manager->status().progress, 0.001);
    EXPECT_EQ(card->modelStatusLabel()->text(), manager->statusText());

    // Emits the signal that a user's choice sends; setting the index from code would not emit
    // activated().
    card->tierPopup()->activated(1);
    EXPECT_EQ(manager->selectedTier(), WhisperModelTier::largeV3Turbo);
    // The download belonged to the small model, so the card must not show its progress or its
    // disabled button for the tier now selected.
    EXPECT_EQ(card->modelActionButton()->text(), u"下载并启用"_s);
    EXPECT_FALSE(card->progressBar()->isVisible());
    // Lets the held response finish before the server goes out of scope.
    server.resume();
}

TEST_F(VoiceSlotConfigTest, TheEngineCardShowsHowFarTheCheckOfAModelHasCome)
{
    setup.installModel(WhisperModelTier::small, "model bytes");
    setup.choose(VoiceEngineKind::whisperOffline);
    DictationTestDoubles::HeldStep hashStep;
    // Even when the test stops early, the hash goes on and the manager ends before the step is gone.
    const auto endHeldHash = qScopeGuard([&] {
        hashStep.release(100);
        manager.reset();
    });
    WhisperOfflineServices services =
        setup.services([](const QString&) { return std::make_shared<DictationTestDoubles::ScriptedRecognizer>(); });
    services.hashModel = [&](QIODevice& device, const WhisperModelCheck::Progress& onProgress) {
        // Progress is reported before the hash stops at the held step, so the card has 40% to show
        // while the worker waits. The real hash follows, because the check must still match the
        // installed file.
        onProgress(0.4);
        hashStep.pass();
        return WhisperModelCheck::sha256(device);
    };
    manager = std::make_unique<WhisperOfflineManager>(services);
    // Declared after the guard, so the card is destroyed before the guard resets the manager it
    // refers to.
    VoiceEngineCard card(*manager, std::make_shared<DictationTestDoubles::FakeSpeechRecognizer>());
    card.show();

    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->status() == WhisperModelStatus::verifying(0.4); }, 20000));
    EXPECT_EQ(card.modelStatusLabel()->text(), u"正在校验离线模型 40%…"_s);
    EXPECT_EQ(card.modelActionButton()->text(), u"校验中…"_s);
    EXPECT_FALSE(card.modelActionButton()->isEnabled());
    EXPECT_TRUE(card.progressBar()->isVisible());
    EXPECT_NEAR(card.progressBar()->value() / double(card.progressBar()->maximum()), 0.4, 0.001);

    // With the step released the hash completes, the model loads, and the card goes from checking
    // to ready.
    hashStep.release();
    ASSERT_TRUE(OfflineModelSetup::waitWhileLoading(*manager));
    EXPECT_EQ(card.modelActionButton()->text(), u"已就绪"_s);
    EXPECT_FALSE(card.progressBar()->isVisible());
}

TEST_F(VoiceSlotConfigTest, TheEngineCardShowsTheWholeOfflineMessage)
{
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Once the server is closed nothing listens there, so
    // the download is refused without any outside network.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    WhisperOfflineServices services = setup.services();
    // The port has to be read before close(), because a server that is not listening reports 0.
    services.repository = QUrl(u"http://127.0.0.1:%1/models/"_s.arg(closed.serverPort()));
    closed.close();
    manager = std::make_unique<WhisperOfflineManager>(services);
    auto panel = makePanel({makeSlot(u"A"_s, VoiceSlotKind::character)});
    VoiceEngineCard* card = panel->engineCard();
    // Measured before the download fails, as the height to compare with once the longer message is
    // shown.
    const int shortHeight = panel->height();

    QTest::mouseClick(card->modelActionButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->status().kind == WhisperModelStatus::Kind::offline; }, 20000));
    QLabel* status = card->modelStatusLabel();
    // The panel refits once the layouts between the label and the panel have taken the new text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->height() >= status->heightForWidth(status->width()); }, 2000))
        << "no line of it is cut off";
    panel->grab().save(u"/tmp/voice-engine-card-offline.png"_s);

    EXPECT_EQ(status->text(), manager->statusText());
    EXPECT_TRUE(status->text().contains(setup.variantFolder(WhisperModelTier::small)));
    EXPECT_GT(panel->height(), shortHeight) << "the panel grows to hold it";
    EXPECT_EQ(card->modelActionButton()->text(), u"下载并启用"_s);
    EXPECT_TRUE(card->modelActionButton()->isEnabled());
}

TEST_F(VoiceSlotConfigTest, SystemDictationIsShownUnavailableAndKeepsAStoredChoice)
{
    const QString reason = u"系统语音识别暂不可用：Linux 没有系统听写服务"_s;
    struct Case {
        const char* name;
        std::optional<VoiceEngineKind> stored;
        bool isSystemChecked;
        bool isNoteShown;
    };
    // With nothing stored the offline engine is chosen. A stored system choice stays checked
    // although it cannot be used, and that is the one case where the note appears.
    const Case cases[] = {
        {"nothing stored", std::nullopt, false, false},
        {"the system stored", VoiceEngineKind::appleSystem, true, true},
        {"Whisper stored", VoiceEngineKind::whisperOffline, false, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The settings are shared by all passes of the loop, so the earlier choice is removed
        // before the next one is stored.
        setup.settings.remove(Settings::voiceEngineKindKey);
        if (testCase.stored)
            setup.choose(*testCase.stored);
        // Built after the choice is stored, so that the manager starts from it. The panel of the
        // preceding pass was local to the loop body and is already gone.
        manager = std::make_unique<WhisperOfflineManager>(setup.services());
        auto panel = makePanel({makeSlot(u"A"_s, VoiceSlotKind::character)});
        VoiceEngineCard* card = panel->engineCard();
        card->grab().save(u"/tmp/voice-engine-card-%1.png"_s.arg(QString::fromUtf8(testCase.name).replace(u' ', u'-')));

        EXPECT_EQ(card->systemSegment()->isChecked(), testCase.isSystemChecked);
        EXPECT_EQ(card->whisperSegment()->isChecked(), !testCase.isSystemChecked);
        EXPECT_FALSE(card->systemSegment()->isEnabled());
        EXPECT_EQ(card->systemSegment()->toolTip(), reason);
        EXPECT_EQ(card->systemNoteLabel()->isVisible(), testCase.isNoteShown);
        EXPECT_EQ(card->systemNoteLabel()->text(), reason);

        // A click on the disabled segment must change neither the manager's choice nor the
        // settings.
        QTest::mouseClick(card->systemSegment(), Qt::LeftButton);
        EXPECT_EQ(manager->selectedEngineKind(), testCase.stored.value_or(VoiceEngineKind::whisperOffline));
        // With nothing stored the key has to stay absent: the default engine is used but not
        // written down as a choice.
        EXPECT_EQ(setup.settings.text(Settings::voiceEngineKindKey),
            testCase.stored ? std::optional(voiceEngineKindRawValue(*testCase.stored)) : std::nullopt);
    }
}

TEST(VoiceConfigPopover, SurvivesTheImageDialogAndClosesOnAClickElsewhere)
{
    QTemporaryDir folder;
    QImage picture(90, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString picturePath = folder.filePath(u"portrait.png"_s);
    ASSERT_TRUE(picture.save(picturePath));
    OfflineModelSetup setup;
    WhisperOfflineManager manager(setup.services());

    QWidget window;
    window.resize(800, 600);
    auto* anchor = new QPushButton(u"设置"_s, &window);
    // The button sits near the bottom of the window and the field in its top left corner, which
    // leaves the field clear for a click outside the popover.
    anchor->move(380, 540);
    auto* elsewhere = new QLineEdit(&window);
    elsewhere->move(20, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::optional<VoicePreset> saved;
    // QPointer turns null when the popover is deleted, which is how the test sees that closing
    // also destroys it.
    QPointer<VoiceConfigPopover> popover = VoiceConfigPopover::present(anchor,
        {VoiceSlot(QUuid::createUuid(), u"A", VoiceSlotKind::character, {})}, {}, manager);
    ASSERT_TRUE(popover);
    QObject::connect(popover->content(), &VoiceSlotConfigViewController::onSave,
        [&](const VoicePreset& preset) { saved = preset; });
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->windowType(), Qt::Tool) << "a popup would close when the file dialog opens";

    // A click on the row's avatar opens the file dialog; the panel stays through it.
    QTest::mouseClick(popover->content()->rowControls()[0].avatar, Qt::LeftButton);
    // The click has already returned while the dialog is open, so the panel opens it without
    // blocking, and the test can go on to work with it.
    auto* dialog = popover->findChild<QFileDialog*>();
    ASSERT_TRUE(dialog);
    // The dialog is a window of its own, yet a click in it has to count as inside the panel.
    QTest::mouseClick(dialog, Qt::LeftButton);
    EXPECT_TRUE(popover->isVisible());
    dialog->selectFile(picturePath);
    // Called by name through the meta-object, since QFileDialog makes accept() protected.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->content()->rowControls()[0].avatar->hasPicture());
    EXPECT_FALSE(saved) << "nothing is stored before confirming";

    // A click on a list of choices that the panel opened is inside too.
    QComboBox* kinds = popover->content()->rowControls()[0].kindPopup;
    kinds->showPopup();
    // The combo box shows its list in a separate window, so a test of position against the panel
    // alone would take this click for one outside.
    QTest::mouseClick(kinds->view()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popover->isVisible());

    QTest::mouseClick(elsewhere, Qt::LeftButton);
    // The deletion may come only with a later pass of the event loop, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover.isNull(); }, 5000)) << "closed and deleted";
    // Closing by a click elsewhere drops the edits, the chosen picture among them.
    EXPECT_FALSE(saved);
}

TEST(VoiceConfigPopover, EscapeClosesAndConfirmSaves)
{
    OfflineModelSetup setup;
    WhisperOfflineManager manager(setup.services());
    QWidget window;
    auto* anchor = new QPushButton(u"设置"_s, &window);
    window.show();

    QPointer<VoiceConfigPopover> popover =
        VoiceConfigPopover::present(anchor, VoicePreset::defaultPreset().voiceSlots, {}, manager);
    // The key goes to a text field inside the panel, so Escape has to close the popover from there
    // too.
    QTest::keyClick(popover->content()->rowControls()[0].keyField, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover.isNull(); }, 5000)) << "closed and deleted";

    int saves = 0;
    popover = VoiceConfigPopover::present(anchor, VoicePreset::defaultPreset().voiceSlots, {}, manager);
    // Adds up the slots of each save: one save of the built-in preset gives 8, while a second save
    // by the same key press would give 16.
    QObject::connect(popover->content(), &VoiceSlotConfigViewController::onSave,
        [&](const VoicePreset& preset) { saves += int(preset.voiceSlots.size()); });
    QTest::keyClick(popover->content()->rowControls()[0].keyField, Qt::Key_Return);
    EXPECT_EQ(saves, 8) << "Return confirms";
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover.isNull(); }, 5000)) << "closed and deleted";
}

TEST_F(VoiceSlotConfigTest, AnOpenPanelFollowsTheAppearance)
{
    const QPalette original = QApplication::palette();
    // Qt hands the application palette to the windows through posted events.
    QApplication::setPalette(applicationPalette(Appearance::light));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    auto panel = makePanel({makeSlot(u"A"_s, VoiceSlotKind::character)}, {u"林夏"_s});
    // Collected before the change, so the same labels have to take on the new colours; labels made
    // afterwards would not prove that.
    const QList<QLabel*> labels = panel->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());

    QApplication::setPalette(applicationPalette(Appearance::dark));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    const QColor darkInk = AdaptivePalette::inkColor().resolved(Appearance::dark);
    const QColor darkSecondary = AdaptivePalette::secondaryInkColor().resolved(Appearance::dark);
    for (const QLabel* label : labels) {
        const QColor text = label->palette().color(QPalette::WindowText);
        // Each label must use one of the two ink colours of the dark appearance. A colour fixed
        // when the panel was built would still be the light one.
        EXPECT_TRUE(text == darkInk || text == darkSecondary) << label->text().toStdString();
    }
    EXPECT_EQ(panel->palette().color(QPalette::Window), AdaptivePalette::cardColor().resolved(Appearance::dark));
    // Puts the palette back and delivers the change at once, so later tests do not start in the
    // dark appearance.
    QApplication::setPalette(original);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
}

TEST(VoiceConfigPopover, ShowsEveryRowWholeWithEitherEngine)
{
    // Every row lies whole in the rows' area, which ends just below the last row and needs no scrolling;
    // the panel, down to its buttons, lies whole in the window.
    const auto expectEveryRowWhole = [](const VoiceConfigPopover& popover, const char* shown) {
        SCOPED_TRACE(shown);
        const VoiceSlotConfigViewController& panel = *popover.content();
        const auto* rowsArea = panel.findChild<QScrollArea*>(u"voice.rows"_s);
        ASSERT_TRUE(rowsArea);
        // A scroll range of 0 means that the contents fit the viewport.
        EXPECT_EQ(rowsArea->verticalScrollBar()->maximum(), 0);
        EXPECT_FALSE(rowsArea->verticalScrollBar()->isVisible());
        const QWidget* viewport = rowsArea->viewport();
        ASSERT_EQ(panel.rowControls().size(), 8);
        int lastRowBottom = 0;
        for (const VoiceSlotConfigViewController::RowControls& row : panel.rowControls()) {
            const QWidget* rowView = row.avatar->parentWidget();
            // Brings the row into the viewport's coordinates, so that its rectangle can be
            // compared with the visible area.
            const QRect inViewport(rowView->mapTo(viewport, QPoint(0, 0)), rowView->size());
            EXPECT_TRUE(viewport->rect().contains(inViewport)) << row.keyField->text().toStdString();
            // Checked on its own, because a row that lies inside does not prove that its button
            // does.
            const QRect removeButton(row.removeButton->mapTo(viewport, QPoint(0, 0)), row.removeButton->size());
            EXPECT_TRUE(viewport->rect().contains(removeButton)) << row.keyField->text().toStdString();
            // The rows run from top to bottom, so the value left after the loop belongs to the
            // last one.
            lastRowBottom = inViewport.bottom();
        }
        // The space below the last row may be no larger than the layout's bottom margin; more
        // would be a gap.
        EXPECT_LE(viewport->rect().bottom() - lastRowBottom, rowsArea->widget()->layout()->contentsMargins().bottom());
        const auto* confirm = panel.findChild<QPushButton*>(u"voice.confirm"_s);
        EXPECT_TRUE(popover.rect().contains(QRect(confirm->mapTo(&popover, QPoint(0, 0)), confirm->size())));
        EXPECT_TRUE(popover.rect().contains(QRect(panel.mapTo(&popover, QPoint(0, 0)), panel.size())));
    };

    // Each engine is the starting point once, so the panel is seen both growing and shrinking
    // while it is open.
    const struct {
        const char* name;
        VoiceEngineKind chosen;
        VoiceEngineKind switchedTo;
    } cases[] = {
        {"whisper", VoiceEngineKind::whisperOffline, VoiceEngineKind::appleSystem},
        {"system", VoiceEngineKind::appleSystem, VoiceEngineKind::whisperOffline},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OfflineModelSetup setup;
        setup.choose(testCase.chosen);
        WhisperOfflineManager manager(setup.services());
        QWidget window;
        auto* anchor = new QPushButton(u"设置"_s, &window);
        window.resize(500, 200);
        window.show();
        const QPointer<VoiceConfigPopover> popover = VoiceConfigPopover::present(anchor,
            VoicePreset::defaultPreset().voiceSlots, {u"林夏"_s, u"周叙"_s, u"老陈"_s}, manager);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        // Layout changes travel as posted events, so they are delivered before anything is
        // measured.
        DictationTestDoubles::deliverPostedEvents();
        expectEveryRowWhole(*popover, "as opened");
        popover->grab().save(u"/tmp/voice-slot-panel-%1.png"_s.arg(QString::fromUtf8(testCase.name)));
        const int openedHeight = popover->height();

        manager.setEngine(testCase.switchedTo);
        DictationTestDoubles::deliverPostedEvents();
        expectEveryRowWhole(*popover, "after switching the engine");
        // The offline engine adds its model row, so switching to it makes the panel taller;
        // switching to the system engine must not.
        EXPECT_EQ(popover->height() > openedHeight, testCase.switchedTo == VoiceEngineKind::whisperOffline);
        popover->grab().save(u"/tmp/voice-slot-panel-%1-switched.png"_s.arg(QString::fromUtf8(testCase.name)));
        // Closed while the window and the manager it was built on still exist.
        popover->close();
    }
}

TEST_F(VoiceSlotConfigTest, RowsBeyondTheBuiltInSetScrollAndFewerRowsLeaveNoGap)
{
    auto panel = makePanel(VoicePreset::defaultPreset().voiceSlots);
    const auto* rowsArea = panel->findChild<QScrollArea*>(u"voice.rows"_s);
    DictationTestDoubles::deliverPostedEvents();
    const int builtInHeight = panel->height();
    // The distance between the tops of two neighbouring rows, which is one row's height plus the
    // spacing.
    const int rowStep = panel->rowControls()[1].avatar->parentWidget()->y() - panel->rowControls()[0].avatar->parentWidget()->y();

    panel->addSlot();
    DictationTestDoubles::deliverPostedEvents();
    // The ninth row adds no height. The panel stays as tall as for the eight built-in rows, and
    // the rows' area scrolls instead.
    EXPECT_EQ(panel->height(), builtInHeight);
    EXPECT_GT(rowsArea->verticalScrollBar()->maximum(), 0);

    // The added row at index 8 goes first, then the last built-in one at 7. Seven rows remain, so
    // the panel is one row step lower than with eight.
    panel->removeSlot(8);
    panel->removeSlot(7);
    DictationTestDoubles::deliverPostedEvents();
    EXPECT_EQ(panel->height(), builtInHeight - rowStep);
    EXPECT_EQ(rowsArea->verticalScrollBar()->maximum(), 0);
}
