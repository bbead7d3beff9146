#pragma once

#include "Norvelia/Voice/SoftCardContainer.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Norvelia {

class SegmentButton;
class SpeechRecognizer;
class WhisperOfflineManager;

// The engine section of the slot configuration: system dictation or the offline Whisper model and, for
// Whisper, the model size, the download button and the model's status and progress. Every choice acts on
// the offline model manager at once (it is not part of the slots the author confirms), and the card
// follows the manager's state. While the system recognizer is unavailable its segment cannot be chosen and
// says why in its tool tip and, while it is the stored choice, in a line below the segments.
class VoiceEngineCard : public SoftCardContainer {
public:
    VoiceEngineCard(WhisperOfflineManager& manager, std::shared_ptr<const SpeechRecognizer> systemRecognizer,
        QWidget* parent = nullptr);

    // Shows the manager's choices, status text, button state and progress.
    void refreshWhisperUI();

    SegmentButton* systemSegment() const { return systemButton; }
    SegmentButton* whisperSegment() const { return whisperButton; }
    QComboBox* tierPopup() const { return tierBox; }
    QPushButton* modelActionButton() const { return actionButton; }
    QLabel* modelStatusLabel() const { return statusLabel; }
    QLabel* systemNoteLabel() const { return systemNote; }
    QProgressBar* progressBar() const { return progress; }
    QWidget* whisperRow() const { return whisperPart; }

private:
    void engineModeChanged();
    void tierChanged(int index);
    void downloadWhisperModel();

    WhisperOfflineManager& manager;
    const std::shared_ptr<const SpeechRecognizer> systemRecognizer;
    QButtonGroup* engineControl;
    SegmentButton* systemButton;
    SegmentButton* whisperButton;
    QComboBox* tierBox;
    QPushButton* actionButton;
    QLabel* statusLabel;
    QLabel* systemNote;
    QProgressBar* progress;
    QWidget* whisperPart;
};

}
