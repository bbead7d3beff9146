/*
 * Builds the voice bar's controls once and then keeps them in step with what its owner pushes in.
 * The setters store the engine state, the mode flag or the slots first; state and mode then go
 * through refreshAppearance, which derives visibility, colours and text from those fields. Tiles
 * are the exception to the fixed set of controls: setSlots replaces them all. Clicks travel the
 * other way, from a control through a connection to one of the bar's signals, without changing the
 * bar's own fields.
 */
#include "Norvelia/Voice/VoiceWritingBar.h"

#include "Norvelia/Kit/AdaptivePaletteRoles.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/ShortcutText.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Voice/AvatarSlotView.h"
#include "Norvelia/Voice/FloatingVoiceCard.h"
#include "Norvelia/Voice/SlotFallbackIndex.h"
#include "Norvelia/Voice/StatusDotView.h"
#include "Norvelia/Voice/VoiceBarStatus.h"
#include "Norvelia/Voice/VoiceSymbolButton.h"
#include "Norvelia/Voice/VoiceWaveformView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

constexpr int statusLabelWidth = 150;

QWidget* makeDivider(QWidget* parent)
{
    auto* divider = new QWidget(parent);
    divider->setFixedSize(1, 28);
    // The divider has no paint code of its own: the automatic fill paints it in its Window colour,
    // which refreshAppearance assigns.
    divider->setAutoFillBackground(true);
    return divider;
}

void installFixedHint(QWidget* target, const HoverHint::Spec& spec)
{
    // The lambda holds its own copy of the spec, because callers pass temporaries that are gone by
    // the time the hint is asked for.
    installHoverHint(target, [spec] { return std::optional(spec); });
}

// The text broken into at most two lines of `width`, the second elided when the text needs more: a long
// message still says what happened and how to mend it, and its hover card and tool tip hold the rest.
QString twoLineText(const QString& text, const QFont& font, int width)
{
    // Only the first line is laid out, to learn where the break falls; the remainder is then
    // measured and shortened as a single line.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine firstLine = layout.createLine();
    firstLine.setLineWidth(width);
    layout.endLayout();
    const int firstLength = firstLine.textLength();
    if (firstLength >= text.size())
        return text;
    // With a first line of 12 characters, characters 0 to 11 stay whole and everything from 12 on
    // goes through the elision.
    return text.left(firstLength) + u'\n'
        + QFontMetrics(font).elidedText(text.mid(firstLength), Qt::ElideRight, width);
}

}

VoiceWritingBar::VoiceWritingBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"voiceWritingBar"_s);
    setAccessibleName(u"角色头像与语音写作栏"_s);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The controls must exist before refreshAppearance, which uses their pointers without checking
    // them.
    buildControls();
    refreshAppearance();
}

void VoiceWritingBar::buildControls()
{
    // The card comes first because it is the parent of the controls created below.
    card = new FloatingVoiceCard(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(14, 4, 14, 8);
    outer->setSpacing(0);
    // Equal stretches on both sides keep the card centred when the bar is wider than the card
    // needs.
    outer->addStretch();
    outer->addWidget(card);
    outer->addStretch();

    micButton = new VoiceSymbolButton(VoiceSymbol::microphone, u"语音写作"_s, 28, card);
    micButton->setObjectName(u"voice.micToggle"_s);
    installFixedHint(micButton, {u"开启语音写作"_s, u"实时语音口述场景、动作与角色台词"_s,
                                 shortcutText(QKeySequence(Qt::CTRL | Qt::Key_R)), true});
    connect(micButton, &QAbstractButton::clicked, this, &VoiceWritingBar::onToggleVoice);

    statusDot = new StatusDotView(card);
    statusDot->setObjectName(u"voice.statusDot"_s);

    meter = new VoiceWaveformView(card);
    meter->setObjectName(u"voice.meter"_s);
    connect(meter, &VoiceWaveformView::clicked, this, &VoiceWritingBar::onTogglePause);
    // Unlike the fixed hints, this one is computed when asked for, so it reflects the engine state
    // of that moment. The QPointer turns empty if the bar is destroyed first, and the hint is then
    // none.
    installHoverHint(meter, [bar = QPointer(this)]() -> std::optional<HoverHint::Spec> {
        if (!bar)
            return std::nullopt;
        return meterHoverSpec(bar->engineState());
    });

    statusLabel = new QLabel(card);
    statusLabel->setObjectName(u"voice.status"_s);
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setFont(ViewFonts::systemFont(11, QFont::Medium));
    statusLabel->setMaximumWidth(statusLabelWidth);
    installHoverHint(statusLabel, [bar = QPointer(this)]() -> std::optional<HoverHint::Spec> {
        if (!bar)
            return std::nullopt;
        return statusHoverSpec(bar->engineState());
    });

    downloadButton = new QToolButton(card);
    downloadButton->setObjectName(u"voice.downloadModel"_s);
    downloadButton->setText(u"下载"_s);
    downloadButton->setAutoRaise(true);
    // Without focus on click, the button leaves the keyboard focus where it was, so typing is not
    // interrupted.
    downloadButton->setFocusPolicy(Qt::NoFocus);
    downloadButton->setFont(ViewFonts::systemFont(11, QFont::DemiBold));
    downloadButton->setCursor(Qt::PointingHandCursor);
    installFixedHint(downloadButton,
        {u"下载离线模型"_s, u"下载至本机并校验，完成后自动开始听写"_s, {}, true});
    connect(downloadButton, &QAbstractButton::clicked, this, &VoiceWritingBar::onDownloadModel);

    leftDivider = makeDivider(card);
    rightDivider = makeDivider(card);
    slotsRow = new QWidget(card);
    slotsRow->setObjectName(u"voice.slots"_s);
    // The tiles get a layout of their own, so setSlots can replace them without disturbing the
    // order or spacing of the card's row.
    slotsStack = new QHBoxLayout(slotsRow);
    slotsStack->setContentsMargins(0, 0, 0, 0);
    slotsStack->setSpacing(7);

    configButton = new VoiceSymbolButton(VoiceSymbol::sliders, u"设置角色与头像"_s, 26, card);
    configButton->setObjectName(u"voice.config"_s);
    installFixedHint(configButton, {u"预设角色与头像"_s, u"自定义角色名称、上传头像与语音单键"_s,
                                    shortcutText(QKeySequence(Qt::CTRL | Qt::Key_Comma)), true});
    connect(configButton, &QAbstractButton::clicked, this, [this] { emit onOpenConfig(configButton); });

    exitButton = new VoiceSymbolButton(VoiceSymbol::cross, u"退出语音写作"_s, 24, card);
    exitButton->setObjectName(u"voice.exit"_s);
    installFixedHint(exitButton, {u"退出语音写作"_s, u"结束实时听写并回到键盘输入"_s,
                                  shortcutText(QKeySequence(Qt::Key_Escape)), true});
    connect(exitButton, &QAbstractButton::clicked, this, &VoiceWritingBar::onExitVoice);

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(0);
    auto* leftGroup = new QHBoxLayout;
    leftGroup->setSpacing(6);
    // The casts give the braced list one element type, which the loop needs. The list's order is
    // the order from left to right; hidden controls take no room, so the microphone button and the
    // voice mode controls can share the group.
    for (QWidget* control : {static_cast<QWidget*>(micButton), static_cast<QWidget*>(statusDot),
                             static_cast<QWidget*>(meter), static_cast<QWidget*>(statusLabel),
                             static_cast<QWidget*>(downloadButton)})
        leftGroup->addWidget(control, 0, Qt::AlignVCenter);
    auto* rightGroup = new QHBoxLayout;
    rightGroup->setSpacing(4);
    rightGroup->addWidget(configButton, 0, Qt::AlignVCenter);
    rightGroup->addWidget(exitButton, 0, Qt::AlignVCenter);
    row->addLayout(leftGroup);
    row->addSpacing(10);
    row->addWidget(leftDivider, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(slotsRow, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(rightDivider, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addLayout(rightGroup);
}

void VoiceWritingBar::updateState(const VoiceDictationEngine::State& engineState)
{
    // The state is stored before the refresh, because isListening and the status text read it from
    // the member.
    state = engineState;
    refreshAppearance();
}

std::optional<QString> VoiceWritingBar::errorText() const
{
    if (state.kind == VoiceDictationEngine::State::Kind::error)
        return state.message;
    return std::nullopt;
}

// The active id is stored first, since the new tiles are marked from it. The old tiles are then
// taken out completely before the new ones are added, so the layout holds one set at a time.
void VoiceWritingBar::setSlots(const QList<VoiceSlot>& voiceSlots, const std::optional<QUuid>& activeSlotID)
{
    activeId = activeSlotID;
    // The window answers a tile's click by pushing the slots again, so a tile may go while it handles
    // its own event: it is deleted later.
    for (const SlotItem& item : std::as_const(slotItems)) {
        slotsStack->removeWidget(item.view);
        // Deletion waits for the event loop, so the old tile is hidden now; otherwise it would
        // stay visible beside its replacement.
        item.view->hide();
        item.view->deleteLater();
    }
    // Clearing the list keeps setActiveSlotID, setVoiceMode and slotViews from reaching tiles that
    // are waiting to be deleted.
    slotItems.clear();

    // The indices are read by the slot's position, so this list must have an entry for each slot,
    // in the same order.
    const QList<qint64> fallbackIndices = slotFallbackIndices(voiceSlots);
    for (qsizetype position = 0; position < voiceSlots.size(); ++position) {
        const VoiceSlot& slot = voiceSlots[position];
        auto* tile = new AvatarSlotView(slot, fallbackIndices[position], voiceMode, slotsRow);
        tile->setActive(activeId && slot.id() == *activeId);
        // The lambdas capture the slot or its id by value, because they run long after the
        // caller's list may be gone.
        connect(tile, &AvatarSlotView::onTap, this, [this, slot] { emit onSelectSlot(slot); });
        connect(tile, &AvatarSlotView::onUploadAvatar, this,
            [this, id = slot.id()](const QByteArray& imageData) { emit onUploadAvatar(id, imageData); });
        connect(tile, &AvatarSlotView::onCycleTone, this, [this, id = slot.id()] { emit onCycleAvatarTone(id); });
        connect(tile, &AvatarSlotView::onClearAvatar, this, [this, id = slot.id()] { emit onClearAvatar(id); });
        slotsStack->addWidget(tile, 0, Qt::AlignVCenter);
        // A child created under a parent that is already visible starts hidden, so the tile is
        // shown explicitly.
        tile->show();
        slotItems.append({slot, tile});
    }
}

void VoiceWritingBar::setActiveSlotID(const std::optional<QUuid>& slotId)
{
    activeId = slotId;
    // The tiles are kept and only their marks are set. An id that matches no slot unmarks them
    // all, yet activeSlotID() still returns it.
    for (const SlotItem& item : std::as_const(slotItems))
        item.view->setActive(slotId && item.slot.id() == *slotId);
}

void VoiceWritingBar::setVoiceMode(bool isVoiceMode)
{
    // The flag is also kept for later: setSlots passes it to the tiles it creates, so they start
    // in the current mode.
    voiceMode = isVoiceMode;
    for (const SlotItem& item : std::as_const(slotItems))
        item.view->setVoiceMode(isVoiceMode);
    refreshAppearance();
}

void VoiceWritingBar::updateLevel(float level)
{
    // Outside listening a zero is sent instead of nothing, so old sound moves out of the meter:
    // after five such calls all samples are 0 and the bars lose the recording colour.
    meter->setLevel(isListening() ? level : 0.0f);
}

void VoiceWritingBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The dot is given a colour already resolved against the palette, so it has to be resolved
    // again when the palette changes.
    if (event->type() == QEvent::PaletteChange)
        refreshAppearance();
}

// Everything is derived afresh from voiceMode and state, with no memory of what was shown before,
// so the setters may call this in any order once they have stored their value.
void VoiceWritingBar::refreshAppearance()
{
    using Kind = VoiceDictationEngine::State::Kind;
    // The meter stands for capture, which has nothing to show while a message stands in its place.
    const bool isMessageShown =
        state.kind == Kind::error || state.kind == Kind::modelMissing || state.kind == Kind::waitingForModel;
    statusDot->setVisible(voiceMode);
    statusLabel->setVisible(voiceMode);
    exitButton->setVisible(voiceMode);
    meter->setVisible(voiceMode && !isMessageShown);
    // With the model missing in voice mode, the dot, text, download and exit buttons show while
    // the meter and microphone are hidden. Outside voice mode the microphone button alone remains
    // of the left group, whatever the state.
    downloadButton->setVisible(voiceMode && state.kind == Kind::modelMissing);
    micButton->setVisible(!voiceMode);

    // waitingForModel hides the meter like the other two message states but falls through to the
    // secondary colour here.
    if (isListening())
        statusDot->setColor(AdaptivePalette::recordingColor().in(palette()));
    else if (state.kind == Kind::error || state.kind == Kind::modelMissing)
        statusDot->setColor(AdaptivePalette::accentColor().in(palette()));
    else
        statusDot->setColor(AdaptivePalette::secondaryInkColor().in(palette()));
    followAdaptiveColor(*downloadButton, QPalette::ButtonText, AdaptivePalette::accentColor());
    followAdaptiveColor(*leftDivider, QPalette::Window, AdaptivePalette::subtleFillColor());
    followAdaptiveColor(*rightDivider, QPalette::Window, AdaptivePalette::subtleFillColor());
    card->setVoiceActive(voiceMode);

    const VoiceBarStatus status = voiceBarStatus(state);
    // The break is measured with the label's own font and its maximum width, so the font must be
    // set before this runs and both uses of statusLabelWidth must agree.
    statusLabel->setText(twoLineText(status.text, statusLabel->font(), statusLabelWidth));
    followAdaptiveColor(*statusLabel, QPalette::WindowText, status.color());
    card->update();
}

QList<AvatarSlotView*> VoiceWritingBar::slotViews() const
{
    // The list is a copy, but its pointers are good only until the next setSlots, which deletes
    // the tiles.
    QList<AvatarSlotView*> views;
    for (const SlotItem& item : slotItems)
        views.append(item.view);
    return views;
}

QSize VoiceWritingBar::sizeHint() const
{
    // The 28 is the outer layout's left and right margin, 14 each; it must change together with
    // them.
    return {card->sizeHint().width() + 28, barHeight};
}

void VoiceWritingBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect().intersected(rect()), AdaptivePalette::paperColor().in(palette()));
    // A soft shadow below the card: rings that grow and fade, shifted 2 pixels down.
    painter.setRenderHint(QPainter::Antialiasing);
    // The card is a direct child, so its geometry is already in the bar's coordinates. Children
    // are painted after their parent, so the card covers the middle of the shadow.
    const QRectF cardFrame = QRectF(card->geometry()).translated(0, 2);
    constexpr int rings = 7;
    // The rings are filled shapes that overlap, so their faint alphas add up towards the card and
    // fade outwards.
    for (int ring = rings; ring >= 1; --ring) {
        QPainterPath shadow;
        const qreal spread = ring;
        shadow.addRoundedRect(cardFrame.adjusted(-spread, -spread, spread, spread),
            FloatingVoiceCard::cornerRadius + spread, FloatingVoiceCard::cornerRadius + spread);
        // The full share of a ring is 255 x 0.11 / 7, about 4.01. Ring 1 keeps all of it and gets
        // alpha 4; ring 4 keeps 4/7, about 2.29, which is cut to 2.
        painter.fillPath(shadow, QColor(0, 0, 0, int(255 * 0.11 / rings * (1.0 - qreal(ring - 1) / rings))));
    }
}

}
