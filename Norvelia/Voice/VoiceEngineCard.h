#pragma once

#include "Voice/SoftCardContainer.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Norvelia {

class SegmentButton;
class WhisperOfflineManager;

// The engine section of the slot configuration: system dictation or the offline Whisper model and, for
// Whisper, the model size, the download button and the model's status and progress. Every choice acts on
// the offline model manager at once (it is not part of the slots the author confirms), and the card
// follows the manager's state.
class VoiceEngineCard : public SoftCardContainer {
public:
    explicit VoiceEngineCard(WhisperOfflineManager& manager, QWidget* parent = nullptr);

    // Shows the manager's choices, status text, button state and progress.
    void refreshWhisperUI();

    SegmentButton* systemSegment() const { return systemButton; }
    SegmentButton* whisperSegment() const { return whisperButton; }
    QComboBox* tierPopup() const { return tierBox; }
    QPushButton* modelActionButton() const { return actionButton; }
    QLabel* modelStatusLabel() const { return statusLabel; }
    QProgressBar* progressBar() const { return progress; }
    QWidget* whisperRow() const { return whisperPart; }

private:
    void engineModeChanged();
    void tierChanged(int index);
    void downloadWhisperModel();

    WhisperOfflineManager& manager;
    QButtonGroup* engineControl;
    SegmentButton* systemButton;
    SegmentButton* whisperButton;
    QComboBox* tierBox;
    QPushButton* actionButton;
    QLabel* statusLabel;
    QProgressBar* progress;
    QWidget* whisperPart;
};

}
