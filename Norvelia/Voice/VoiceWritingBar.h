#pragma once

#include "Kestrine/Voice/VoiceSlot.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace Norvelia {

class AvatarSlotView;
class FloatingVoiceCard;
class StatusDotView;
class VoiceSymbolButton;
class VoiceWaveformView;

// The 68-pixel strip at the foot of the editor window from which the author starts and steers voice
// writing: on a floating card, the microphone button (or, in voice writing, a status dot, the level meter
// and a state text of at most two lines), one tile per voice slot, the configuration button and, in voice
// writing, the exit button; while the chosen offline model is missing, a download button follows the state
// text. The bar keeps no preset and starts nothing: the window pushes slots, the
// engine's state, the voice-mode flag and the audio levels into it and hears the author's clicks through
// its signals.
// Avatar changes made from a tile are only reported; the window stores them and pushes the slots again.
class VoiceWritingBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 68;

    explicit VoiceWritingBar(QWidget* parent = nullptr);

    // Shows the engine's state: idle and paused look the same, an error or the offline model's state shows
    // its message.
    void updateState(const VoiceDictationEngine::State& state);
    const VoiceDictationEngine::State& engineState() const { return state; }
    // Rebuilds every tile from the slots (as resolved for the script) and marks the active one.
    void setSlots(const QList<Kestrine::VoiceSlot>& voiceSlots, const std::optional<QUuid>& activeSlotID);
    // Marks the tile of the slot active (none: no tile); redraws only the tiles whose mark changed.
    void setActiveSlotID(const std::optional<QUuid>& slotId);
    const std::optional<QUuid>& activeSlotID() const { return activeId; }

    bool isVoiceMode() const { return voiceMode; }
    // Every assignment, also of the same value, refreshes the controls; a tile's hover card follows only a
    // real change.
    void setVoiceMode(bool isVoiceMode);

    bool isListening() const { return state.kind == VoiceDictationEngine::State::Kind::listening; }
    bool isRequestingPermission() const
    {
        return state.kind == VoiceDictationEngine::State::Kind::requestingPermission;
    }
    std::optional<QString> errorText() const;

    // Feeds the meter: the level while listening, else 0; each call adds one sample.
    void updateLevel(float level);

    // Applies the flags to the controls: what shows, the dot's colour, the state text and its tips.
    void refreshAppearance();

    // The slots and their tiles, in slot order.
    QList<AvatarSlotView*> slotViews() const;

    QSize sizeHint() const override;

signals:
    // A slot tile was clicked; the slot as last given to setSlots.
    void onSelectSlot(const Kestrine::VoiceSlot& slot);
    // The microphone button was clicked.
    void onToggleVoice();
    // The level meter was clicked.
    void onTogglePause();
    // The configuration button was clicked; the button is the anchor for the configuration popover.
    void onOpenConfig(QWidget* anchor);
    // A new avatar picture (a square JPEG thumbnail) was chosen from a tile's menu.
    void onUploadAvatar(const QUuid& slotId, const QByteArray& imageData);
    // "切换预置头像色调" was chosen from a tile's menu.
    void onCycleAvatarTone(const QUuid& slotId);
    // "清除自定义头像" was chosen from a tile's menu.
    void onClearAvatar(const QUuid& slotId);
    // The exit button was clicked.
    void onExitVoice();
    // The download button of a missing offline model was clicked.
    void onDownloadModel();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();

    FloatingVoiceCard* card = nullptr;
    VoiceSymbolButton* micButton = nullptr;
    StatusDotView* statusDot = nullptr;
    VoiceWaveformView* meter = nullptr;
    QLabel* statusLabel = nullptr;
    QWidget* leftDivider = nullptr;
    QWidget* slotsRow = nullptr;
    QHBoxLayout* slotsStack = nullptr;
    QWidget* rightDivider = nullptr;
    VoiceSymbolButton* configButton = nullptr;
    VoiceSymbolButton* exitButton = nullptr;
    QToolButton* downloadButton = nullptr;

    struct SlotItem {
        Kestrine::VoiceSlot slot;
        AvatarSlotView* view;
    };
    QList<SlotItem> slotItems;
    std::optional<QUuid> activeId;
    bool voiceMode = false;
    VoiceDictationEngine::State state;
};

}
