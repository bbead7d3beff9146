#pragma once

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Kit/ElidedLabel.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace Norvelia {

class Clock;
class Timer;

// The 28-pixel strip under the editor window's text: the caret's line, the counts of the applied index and
// the script / note switch on the left; the voice writing switch, the storage status (or a short note in
// its place) and the version, which asks for an update check, on the right. Main thread only.
class EditorFooter : public QWidget {
    Q_OBJECT

public:
    static constexpr int footerHeight = 28;

    // The hover cards of the two switches say what the providers answer at that moment: whether the
    // document is a note and whether the voice buttons show voice writing on.
    EditorFooter(Clock& clock, std::function<bool()> isNoteModeProvider,
        std::function<bool()> isDictationShownProvider, QWidget* parent = nullptr);
    ~EditorFooter() override;

    QLabel* locationLabel() const { return location; }
    QLabel* countLabel() const { return count; }
    ElidedLabel* saveLabel() const { return save; }

    // "第 K 行" for the number of lines that start at or before the caret.
    void showLocation(qsizetype lineCount);
    void showCounts(const Kestrine::ScriptIndex& index, bool isNoteMode);
    // The storage status of the document, in full as the tool tip; a status too long for its room keeps its
    // beginning and ends in "…".
    void showStatus(const QString& status);
    // A note in place of the status (and as the tool tip); `duration` later the footer asks for the status
    // again (noteEnded).
    void showNote(const QString& note, std::chrono::milliseconds duration);
    // The note of a finished export, with the destination as the tool tip.
    void showExportResult(const QString& destination, std::chrono::milliseconds duration);
    // The script / note switch's title, and the voice switch only in script mode.
    void showDocumentMode(bool isNoteMode);
    // The voice switch's title and colour, by whether the voice buttons show voice writing on.
    void showDictation(bool isShownOn);

signals:
    void documentModeToggleRequested();
    void voiceWritingToggleRequested();
    void updateCheckRequested();
    // A note's time is up: the status goes back in its place.
    void noteEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeRoomForStatus();

    Clock& clock;
    QLabel* location = nullptr;
    QLabel* count = nullptr;
    ElidedLabel* save = nullptr;
    QPushButton* docModeButton = nullptr;
    QPushButton* voiceHintButton = nullptr;
    QPushButton* versionButton = nullptr;
    // The voice switch belongs to script mode; whether it fits is another matter.
    bool isVoiceHintWanted = true;
    // One pause per note shown: each note, even one replaced by a later one, ends in its own time.
    std::vector<std::unique_ptr<Timer>> noteTimers;
};

}
