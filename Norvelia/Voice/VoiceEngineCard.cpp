/*
 * Lets the author choose the recognition engine and the offline model's tier, and start the
 * model's download. The card keeps no choice of its own: each handler passes the change to the
 * WhisperOfflineManager and then calls refreshWhisperUI(), which sets the controls from the
 * manager's state. The manager's stateChanged signal leads to the same refresh, so download
 * progress and changes made elsewhere arrive the same way.
 */
#include "Norvelia/Voice/VoiceEngineCard.h"

#include "Norvelia/Kit/AdaptivePaletteRoles.h"
#include "Norvelia/Kit/SegmentButton.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Platform/SpeechRecognizer.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The progress bar counts in thousandths of the download.
constexpr int progressSteps = 1000;

SegmentButton* makeSegment(VoiceEngineKind kind, SegmentButton::Edge edge, QWidget* parent)
{
    auto* segment = new SegmentButton(voiceEngineKindTitle(kind), edge, parent);
    segment->setObjectName(u"voice.engine."_s + voiceEngineKindRawValue(kind));
    return segment;
}

}

VoiceEngineCard::VoiceEngineCard(WhisperOfflineManager& manager,
    std::shared_ptr<const SpeechRecognizer> systemRecognizer, QWidget* parent)
    : SoftCardContainer(parent)
    , manager(manager)
    , systemRecognizer(std::move(systemRecognizer))
    , engineControl(new QButtonGroup(this))
    , systemButton(makeSegment(VoiceEngineKind::appleSystem, SegmentButton::Edge::leading, this))
    , whisperButton(makeSegment(VoiceEngineKind::whisperOffline, SegmentButton::Edge::trailing, this))
    , tierBox(new QComboBox(this))
    , actionButton(new QPushButton(u"下载并启用"_s, this))
    , statusLabel(new QLabel(this))
    , systemNote(new QLabel(this))
    , progress(new QProgressBar(this))
    , whisperPart(new QWidget(this))
{
    setObjectName(u"voice.engineCard"_s);
    auto* title = new QLabel(u"识别引擎"_s, this);
    title->setFont(ViewFonts::systemFont(11.5, QFont::DemiBold));
    followAdaptiveColor(*title, QPalette::WindowText, AdaptivePalette::inkColor());
    engineControl->setExclusive(true);
    engineControl->addButton(systemButton, 0);
    engineControl->addButton(whisperButton, 1);
    // idClicked comes only from a click, not from setChecked(), so the refresh can set the buttons
    // without calling the handler again.
    connect(engineControl, &QButtonGroup::idClicked, this, [this] { engineModeChanged(); });

    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(8);
    firstLine->addWidget(title, 0, Qt::AlignVCenter);
    firstLine->addStretch();
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(systemButton);
    segments->addWidget(whisperButton);
    firstLine->addLayout(segments);

    tierBox->setObjectName(u"voice.tier"_s);
    tierBox->setFont(ViewFonts::systemFont(11.5));
    // Items are added in the order of allWhisperModelTiers; the refresh and tierChanged() both
    // treat an item's index as a position in that array.
    for (const WhisperModelTier tier : allWhisperModelTiers)
        tierBox->addItem(whisperModelTierTitle(tier));
    // activated is emitted only for a choice by the user, so setCurrentIndex() in the refresh does
    // not set the tier again.
    connect(tierBox, &QComboBox::activated, this, [this](int index) { tierChanged(index); });

    actionButton->setObjectName(u"voice.modelAction"_s);
    actionButton->setFont(ViewFonts::systemFont(11.5));
    // Inside a dialog a push button is an auto-default button, and Enter could then start a
    // download.
    actionButton->setAutoDefault(false);
    connect(actionButton, &QPushButton::clicked, this, [this] { downloadWhisperModel(); });

    progress->setObjectName(u"voice.modelProgress"_s);
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    progress->setRange(0, progressSteps);
    progress->hide();

    statusLabel->setObjectName(u"voice.modelStatus"_s);
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setFont(ViewFonts::systemFont(10.5));
    // Wrapped, since the text without a connection says where a model file goes and takes several lines.
    statusLabel->setWordWrap(true);
    // An explicit minimum replaces the label's own minimum size hint, so a long status text wraps
    // instead of forcing the card wider.
    statusLabel->setMinimumWidth(1);
    followAdaptiveColor(*statusLabel, QPalette::WindowText, AdaptivePalette::secondaryInkColor());

    systemNote->setObjectName(u"voice.systemNote"_s);
    systemNote->setTextFormat(Qt::PlainText);
    systemNote->setFont(ViewFonts::systemFont(10.5));
    systemNote->setWordWrap(true);
    followAdaptiveColor(*systemNote, QPalette::WindowText, AdaptivePalette::secondaryInkColor());

    auto* secondLine = new QHBoxLayout;
    secondLine->setSpacing(8);
    secondLine->addWidget(tierBox, 0, Qt::AlignVCenter);
    secondLine->addStretch();
    secondLine->addWidget(actionButton, 0, Qt::AlignVCenter);
    auto* whisperLayout = new QVBoxLayout(whisperPart);
    whisperLayout->setContentsMargins(0, 0, 0, 0);
    whisperLayout->setSpacing(5);
    whisperLayout->addLayout(secondLine);
    whisperLayout->addWidget(progress);
    whisperLayout->addWidget(statusLabel);

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(12, 10, 12, 10);
    content->setSpacing(8);
    content->addLayout(firstLine);
    content->addWidget(systemNote);
    content->addWidget(whisperPart);

    connect(&manager, &WhisperOfflineManager::stateChanged, this, [this] { refreshWhisperUI(); });
    // The signal reports only later changes, so the first state has to be read here.
    refreshWhisperUI();
}

// Can run at any time and as often as needed, since it derives everything shown from the manager
// and the recognizer and triggers none of the handlers.
void VoiceEngineCard::refreshWhisperUI()
{
    const bool isWhisper = manager.selectedEngineKind() == VoiceEngineKind::whisperOffline;
    (isWhisper ? whisperButton : systemButton)->setChecked(true);
    tierBox->setCurrentIndex(int(std::find(allWhisperModelTiers.begin(), allWhisperModelTiers.end(),
                                           manager.selectedTier()) - allWhisperModelTiers.begin()));
    whisperPart->setVisible(isWhisper);
    // No recognizer at all counts as unavailable. The system segment is then disabled but may
    // still be the checked one; only in that case does the note appear, while the tooltip carries
    // the same text either way.
    const bool isSystemAvailable = systemRecognizer && systemRecognizer->isAvailable();
    const QString systemUnavailableText = isSystemAvailable ? QString() : systemRecognizerUnavailableText();
    systemButton->setEnabled(isSystemAvailable);
    systemButton->setToolTip(systemUnavailableText);
    systemNote->setText(systemUnavailableText);
    systemNote->setVisible(!isWhisper && !isSystemAvailable);
    statusLabel->setText(manager.statusText());

    using Kind = WhisperModelStatus::Kind;
    const WhisperModelStatus& status = manager.status();
    switch (status.kind) {
    case Kind::downloading:
    case Kind::verifying:
        actionButton->setText(status.kind == Kind::downloading ? u"下载中…"_s : u"校验中…"_s);
        actionButton->setEnabled(false);
        // Loading may have left the empty range behind, so the range is set again before the
        // value. A progress of 0.4567 becomes step 457; values outside 0 to 1 are limited first.
        progress->setRange(0, progressSteps);
        progress->setValue(int(std::lround(std::clamp(status.progress, 0.0, 1.0) * progressSteps)));
        progress->show();
        break;
    case Kind::loading:
        actionButton->setText(u"加载中…"_s);
        actionButton->setEnabled(false);
        // An empty range makes the bar run without a value.
        progress->setRange(0, 0);
        progress->show();
        break;
    case Kind::ready:
        actionButton->setText(u"已就绪"_s);
        actionButton->setEnabled(false);
        progress->hide();
        break;
    // In all of these the button is enabled, so a failed download or load can be tried again from
    // here.
    case Kind::notDownloaded:
    case Kind::error:
    case Kind::offline:
    case Kind::unavailable:
        actionButton->setText(u"下载并启用"_s);
        actionButton->setEnabled(true);
        progress->hide();
        break;
    }
}

void VoiceEngineCard::engineModeChanged()
{
    // The exclusive group has already switched the buttons when the click is reported, so one of
    // them tells the choice. The refresh afterwards shows what the manager holds, even if it took
    // another value or sent no signal.
    manager.setEngine(whisperButton->isChecked() ? VoiceEngineKind::whisperOffline : VoiceEngineKind::appleSystem);
    refreshWhisperUI();
}

void VoiceEngineCard::tierChanged(int index)
{
    // Keeps the index within the array before the unsigned cast; an index of -1, which a combo box
    // uses for no selection, becomes 0.
    const int tierIndex = std::clamp(index, 0, int(allWhisperModelTiers.size()) - 1);
    manager.setTier(allWhisperModelTiers[size_t(tierIndex)]);
    refreshWhisperUI();
}

void VoiceEngineCard::downloadWhisperModel()
{
    manager.startDownload();
    refreshWhisperUI();
}

}
