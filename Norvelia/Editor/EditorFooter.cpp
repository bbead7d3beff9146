/*
 * Builds the footer's row once and then only changes texts, colours and visibility. The buttons do
 * nothing themselves: their clicks leave as signals for the owner to act on. Status and notes
 * share one label, and makeRoomForStatus decides after each such text, a mode change or a resize
 * which of the version and voice buttons still fit. Notes run on a small pool of timers whose
 * timeouts emit noteEnded, upon which the owner is expected to show the status again.
 */
#include "Norvelia/Editor/EditorFooter.h"

#include "Kestrine/Release/ApplicationInfo.h"
#include "Norvelia/Editor/ChromeTextColor.h"
#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Editor/EditorFooterTexts.h"
#include "Norvelia/Editor/EditorVoiceWritingTexts.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AdaptivePaletteRoles.h"
#include "Norvelia/Kit/ElidedLabel.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <numeric>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The gaps after the location, the counts, the mode switch, the voice switch and the status.
constexpr std::array<int, 5> gaps = {15, 12, 10, 14, 10};

// The label type is a parameter so that the eliding status label gets the same font and
// interaction settings as the plain ones.
template <typename Label = QLabel>
Label* makeFooterLabel(QWidget* parent)
{
    auto* label = new Label(parent);
    label->setFont(ViewFonts::systemFont(11));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QPushButton* makeFooterButton(const QString& title, const QFont& font, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(font);
    // Without focus, a click on the footer leaves the keyboard with the text being written.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}

EditorFooter::EditorFooter(Clock& clock, std::function<bool()> isNoteModeProvider,
    std::function<bool()> isDictationShownProvider, QWidget* parent)
    : QWidget(parent)
    , clock(clock)
{
    setObjectName(u"footer"_s);
    setFixedHeight(footerHeight);
    location = makeFooterLabel(this);
    location->setObjectName(u"footer.location"_s);
    count = makeFooterLabel(this);
    count->setObjectName(u"footer.count"_s);
    // A narrow footer cuts the status short before anything else, at its end: what went wrong comes first.
    save = makeFooterLabel<ElidedLabel>(this);
    save->setObjectName(u"footer.save"_s);
    save->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    docModeButton = makeFooterButton(u"剧本模式"_s, ViewFonts::systemFont(11, QFont::Medium), this);
    docModeButton->setObjectName(u"footer.docMode"_s);
    connect(docModeButton, &QPushButton::clicked, this, &EditorFooter::documentModeToggleRequested);
    // The provider is copied into the closure and asked inside it, so the card follows the mode
    // without being installed again.
    installHoverHint(docModeButton, [isNoteModeProvider]() -> std::optional<HoverHint::Spec> {
        if (isNoteModeProvider())
            return HoverHint::Spec {u"当前：笔记模式"_s, u"传统纯净写作模式 · 点击可切换为诺维剧本格式"_s, {}, true};
        return HoverHint::Spec {u"当前：剧本模式"_s, u"诺维剧本格式模式 · 点击可切换为传统笔记模式"_s, {}, true};
    });

    voiceHintButton
        = makeFooterButton(voiceFooterButtonTitle(false), ViewFonts::systemFont(11, QFont::Medium), this);
    voiceHintButton->setObjectName(u"footer.voiceToggle"_s);
    connect(voiceHintButton, &QPushButton::clicked, this, &EditorFooter::voiceWritingToggleRequested);
    installHoverHint(voiceHintButton, [isDictationShownProvider]() -> std::optional<HoverHint::Spec> {
        return voiceFooterHoverCard(isDictationShownProvider());
    });

    const QString version = Kestrine::ApplicationInfo::version();
    const QString build = Kestrine::ApplicationInfo::build();
    // The two-argument arg() fills both places in one pass, so a percent sign inside the version
    // could not be taken for a placeholder.
    versionButton = makeFooterButton(u"v%1 (Build %2)"_s.arg(version, build), ViewFonts::systemFont(10.5), this);
    versionButton->setObjectName(u"footer.versionUpdate"_s);
    versionButton->setAccessibleName(u"版本 v%1 Build %2，点击检查更新"_s.arg(version, build));
    versionButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(versionButton, &QPushButton::clicked, this, &EditorFooter::updateCheckRequested);
    installHoverHint(versionButton, [version, build]() -> std::optional<HoverHint::Spec> {
        return HoverHint::Spec {u"诺维澜笺 v%1 (Build %2)"_s.arg(version, build), u"点击检查在线更新"_s, {}, true};
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 14, 0);
    row->setSpacing(0);
    row->addWidget(location);
    row->addSpacing(gaps[0]);
    row->addWidget(count);
    row->addSpacing(gaps[1]);
    row->addWidget(docModeButton);
    row->addSpacing(gaps[2]);
    // The stretch takes the spare width, which keeps the items before it at the left and those
    // after it at the right.
    row->addStretch(1);
    row->addWidget(voiceHintButton);
    row->addSpacing(gaps[3]);
    row->addWidget(save);
    row->addSpacing(gaps[4]);
    row->addWidget(versionButton);

    for (QLabel* label : std::initializer_list<QLabel*> {location, count, save})
        setChromeTextColor(label, AdaptivePalette::secondaryInkColor());
    setChromeTextColor(docModeButton, AdaptivePalette::accentColor());
    setChromeTextColor(versionButton, AdaptivePalette::tertiaryInkColor());
}

EditorFooter::~EditorFooter() = default;

void EditorFooter::showLocation(qsizetype lineCount)
{
    location->setText(locationLabelText(lineCount));
}

void EditorFooter::showCounts(const Kestrine::ScriptIndex& index, bool isNoteMode)
{
    count->setText(countLabelText(index, isNoteMode));
}

void EditorFooter::showStatus(const QString& status)
{
    save->setText(status);
    // The label may show only part of the text, so the tool tip carries all of it.
    save->setToolTip(status);
    makeRoomForStatus();
}

void EditorFooter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    makeRoomForStatus();
}

// What the status says first (the trouble, or where the text is kept) stays readable: in a footer too narrow
// for it, the version gives way first and then the voice switch, which the toolbar also offers. Each comes
// back once there is room.
void EditorFooter::makeRoomForStatus()
{
    const QString text = save->text();
    // The first clause ends at the first " · ". For "A · B" the room asked for is that of "A…", as
    // the cut label needs space for the ellipsis too; a text without the separator is measured
    // whole.
    const qsizetype clauseEnd = text.indexOf(u" · "_s);
    const QFontMetrics metrics = save->fontMetrics();
    const int wanted = clauseEnd < 0 ? metrics.horizontalAdvance(text)
                                     : metrics.horizontalAdvance(text.left(clauseEnd) + u"…"_s);
    const QMargins margins = layout()->contentsMargins();
    // All five gaps count even while a button is hidden, because the layout's spacers stay in
    // place.
    int used = margins.left() + margins.right() + std::accumulate(gaps.cbegin(), gaps.cend(), 0)
        + location->sizeHint().width() + count->sizeHint().width() + docModeButton->sizeHint().width();
    // Outside script mode the voice switch claims no width, which leaves more for the version.
    const int voiceWidth = isVoiceHintWanted ? voiceHintButton->sizeHint().width() : 0;
    // Say used is 290, voice 80, version 90 and wanted 120. At width 600, 140 remains and both
    // buttons show. At 560, only 100 remains, so the version goes, and without it the voice switch
    // leaves 190 and stays. At 480 it would leave 110, so it goes as well.
    const bool isVersionShown = width() - used - voiceWidth - versionButton->sizeHint().width() >= wanted;
    // Hidden buttons still report a size hint, so the sum comes out the same whichever buttons
    // were visible before.
    used += isVersionShown ? versionButton->sizeHint().width() : 0;
    versionButton->setVisible(isVersionShown);
    voiceHintButton->setVisible(isVoiceHintWanted && width() - used - voiceWidth >= wanted);
}

void EditorFooter::showNote(const QString& note, std::chrono::milliseconds duration)
{
    save->setText(note);
    save->setToolTip(note);
    makeRoomForStatus();
    // A timer that has run out is used again, so the pool grows no larger than the greatest number
    // of notes pending at once.
    const auto idle = std::find_if(noteTimers.begin(), noteTimers.end(),
        [](const std::unique_ptr<Timer>& timer) { return !timer->isActive(); });
    // The reference is to the timer on the heap, which stays put when the vector grows.
    Timer& timer = idle != noteTimers.end()
        ? **idle
        : *noteTimers.emplace_back(clock.makeTimer(Timer::Kind::singleShot, [this] { emit noteEnded(); }));
    timer.start(duration);
}

void EditorFooter::showExportResult(const QString& destination, std::chrono::milliseconds duration)
{
    showNote(u"已导出 "_s + QFileInfo(destination).fileName(), duration);
    // Must follow showNote, which sets the tool tip to the note's own text.
    save->setToolTip(destination);
}

void EditorFooter::showDocumentMode(bool isNoteMode)
{
    // Set before makeRoomForStatus, which reads it; the new title also changes the width that call
    // measures.
    isVoiceHintWanted = !isNoteMode;
    docModeButton->setText(isNoteMode ? u"笔记模式"_s : u"剧本模式"_s);
    makeRoomForStatus();
}

void EditorFooter::showDictation(bool isShownOn)
{
    voiceHintButton->setText(voiceFooterButtonTitle(isShownOn));
    // The colour is tied to a palette role rather than fixed once, so it follows changes of the
    // adaptive palette.
    followAdaptiveColor(*voiceHintButton, QPalette::ButtonText,
        isShownOn ? AdaptivePalette::recordingColor() : AdaptivePalette::secondaryInkColor());
}

}
