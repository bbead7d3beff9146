#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Kestrine/Voice/VoiceSlot.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/Editor/EditorVoiceSlots.h"
#include "Norvelia/Editor/LiveVoicePhrase.h"
#include "Norvelia/Kit/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace Norvelia {

class ScriptTextView;
class VoiceDictationEngine;
class VoicePresetStore;
class VoiceWritingBar;

// What an editor's voice writing works with besides its view, engine and bar.
struct EditorVoiceWritingServices {
    VoicePresetStore& presetStore;
    // The clock of the duplicate rule (and of the program's own dictation, where none is handed in).
    std::shared_ptr<Clock> clock;
    // The index last applied to the view; none given: an empty index.
    std::function<const Kestrine::ScriptIndex&()> indexProvider;
    // The entities the author tagged in this manuscript.
    std::function<QList<ScriptEntity>()> taggedEntitiesProvider;
};

// Voice writing in an editor window: the author speaks, and each recognised phrase becomes markup lines of
// the role of the active voice slot. It joins the window's dictation engine, its voice bar and its text
// view. While a phrase is being spoken its text is live in the manuscript: each partial result rewrites it
// without an undo step, and the final result replaces it with one undoable edit. Keys choose slots,
// pause, configure and leave (Ctrl, Alt and Meta shortcuts go through), and the input method is off for
// the view meanwhile, since fcitx and ibus would take letter and space keys first.
//
// The live text is the view's live dictated text, which moves with every edit on either page. It is
// committed before an undo or redo on either page, so the history never skips it; an edit of the author's
// that touches it ends it (what is left stays as ordinary text); a load of the document's text ends voice
// writing. Nothing the author wrote is overwritten by a later result.
//
// The window owns one, creates it after the view, the engine and the bar, and destroys it before them.
// Main thread only.
class EditorVoiceWriting : public QObject {
    Q_OBJECT

public:
    // A final result equal to the last committed one, in the same slot and sooner than this after it, is the
    // recognizer repeating itself and is dropped.
    static constexpr double duplicateFinalWindow = 1.5;

    // Installs its handlers on the engine and the view (their callbacks for results, states, keys and undo
    // are taken over) and listens to the preset store.
    EditorVoiceWriting(ScriptTextView& textView, VoiceDictationEngine& engine, EditorVoiceWritingServices services,
                       QObject* parent = nullptr);

    // The voice bar (none: no bar); its callbacks are taken over and its slots filled.
    void setVoiceBar(VoiceWritingBar* bar);
    // The second page of dual page (none when there is none): an undo or redo there commits too.
    void setCompanionTextView(ScriptTextView* companion);

    bool isVoiceWritingActive() const { return isActive; }
    // Voice writing is on and the engine listens or is about to (asking for permissions, waiting for its
    // model): what the window's voice buttons show as on. A paused engine, an error or a missing model
    // show them off.
    bool isDictationShownOn() const;
    // The slot whose role the next phrase takes; it survives leaving voice writing.
    const std::optional<Kestrine::VoiceSlot>& activeVoiceSlot() const { return activeSlot; }
    // The live dictated text; none when nothing is live.
    std::optional<Kestrine::TextRange> liveVoiceRange() const;
    // The voice bar stays in view outside voice writing (the slot configuration or a panel command asked).
    bool wantsCastBar() const { return isCastBarWanted; }
    void setWantsCastBar(bool wantsBar);
    // The bar is wanted: in voice writing or when asked to stay. A note hides it whatever this says.
    bool wantsVoiceBar() const { return isActive || isCastBarWanted; }
    EditorVoiceSlots& voiceSlots() { return slotList; }

    // Entering and leaving. Entering with a slot opens a live text for it; starting the engine listens.
    void enterVoiceWriting(const std::optional<Kestrine::VoiceSlot>& slot, bool startEngine);
    // Commits the live text, stops the engine and gives the keys back to typing and the input method.
    void exitVoiceWriting();
    // The toolbar button, the footer button and Ctrl+R: leaves voice writing that is on (even while its
    // engine is paused or waits for a model, when the buttons show it off), else enters it and starts the
    // engine.
    void toggleVoiceWriting();
    void toggleVoicePause();
    // Makes the slot active and opens a live text with its opening markup at the caret.
    void switchVoiceSlot(const Kestrine::VoiceSlot& slot, bool continuingSameCharacter);
    // A result of the engine.
    void applyVoiceTranscript(const QString& text, bool isFinal);
    // Commits the live text as one undo step, or removes it when nothing was said yet.
    void commitLiveVoiceText();
    // A key pressed in the view; true when voice writing used it up.
    bool handleVoiceKey(QKeyEvent* event);
    // Puts the sentence mark that the line before the caret lacks, as one undo step.
    void insertTrailingPunctuation();

    // The slots as the bar shows them, from the stored preset and the manuscript's characters.
    void refreshVoiceBar();
    // The menu's slot configuration: shows the bar when hidden, then the panel next to it.
    void configureVoiceSlots();

signals:
    // Voice writing began or ended: the window updates its buttons and its bars.
    void activeChanged(bool isActive);
    // isDictationShownOn may have changed: the window updates its buttons.
    void dictationShownChanged();
    // wantsCastBar changed: the window lays out its bars again.
    void castBarWantedChanged(bool wantsBar);
    // A phrase was written: the window indexes the view's text at once and applies it, so its lines take
    // their looks now, not after the pause that typing waits for.
    void parseRequested();
    // Voice writing begins in the code view: the window shows the writing presentation.
    void writingViewRequested();
    // The window opens the slot configuration panel next to the anchor, or closes it when it is open.
    void slotConfigurationToggleRequested(QWidget* anchor);
    // The window closes the slot configuration panel if it is open.
    void slotConfigurationCloseRequested();

private:
    // The last final phrase committed, for the duplicate rule.
    struct FinalCommit {
        QUuid slotId;
        QString text;
        double time = 0;
    };

    void setActiveSlot(const Kestrine::VoiceSlot& slot);
    void deleteBackward();
    void selectionChanged();
    void liveTextEnded();
    void setInputMethodsEnabled(bool isEnabled);
    bool isListening() const;

    ScriptTextView& view;
    VoiceDictationEngine& engine;
    const std::shared_ptr<Clock> clock;
    EditorVoiceSlots slotList;
    LiveVoicePhrase phrase;
    QPointer<VoiceWritingBar> bar;
    QPointer<ScriptTextView> companionView;

    bool isActive = false;
    std::optional<Kestrine::VoiceSlot> activeSlot;
    std::optional<QString> lastCharacterName;
    std::optional<FinalCommit> lastFinalCommit;
    bool isCastBarWanted = false;
    // The view's input-method flag from before voice writing turned it off.
    bool wasInputMethodEnabled = true;
};

}
