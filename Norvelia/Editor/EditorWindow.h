#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/LineRole.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/DocumentWindowHost.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/Editor/DocumentEntityTags.h"
#include "Norvelia/Editor/EditorPages.h"
#include "Norvelia/Editor/EditorPresentation.h"
#include "Norvelia/Editor/EditorTextFlow.h"
#include "Norvelia/Editor/EditorServices.h"
#include "Norvelia/Editor/EditorVoiceControls.h"
#include "Norvelia/Editor/ExportFormat.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QLabel;
class QToolBar;

namespace Norvelia {

class EditorChromeFade;
class EditorExporter;
class EditorFooter;
class EditorIndexPipeline;
class EditorLibraryCommands;
class EditorToolbar;
class FormatMarkerBar;
class HairlineRuleView;
class LibraryPanel;
class ManuscriptDocument;
class SceneNavigator;
class ScriptFindBar;
class ScriptIndexWorker;
class ScriptTextView;
class VoiceWritingBar;
class WritingWorkspaceView;

// The window of one manuscript: the library column on the left (196 px), the text column in the middle
// (marker bar, the page or pages, the voice bar and the footer) and the navigator on the right (264 px),
// fixed columns that slide out when the window is too narrow for both panels. The toolbar and the footer
// carry the window's own controls. The document owns the window and closes it; the window holds the
// document weakly and tolerates its absence.
//
// The window composes its parts: the pages, the side panels, the marker bar, the voice bar and the footer;
// the text flow (every character edit goes to the document at once, and the index of each pause in typing
// is applied to the pages, the navigator, the marker bar and the footer); the presentation and its modes;
// the chrome that fades while the author types; voice writing; the library commands and the export. Its
// commands go to the part that does them. Main thread only.
class EditorWindow : public QMainWindow, public DocumentWindowHost {
    Q_OBJECT

public:
    static constexpr int libraryWidth = 196;
    static constexpr int outlineWidth = 264;

    // Builds the window of the document, loads its text and puts the caret in the text. The window takes
    // the frame the last one closed had.
    EditorWindow(ManuscriptDocument& manuscript, EditorServices services, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // DocumentWindowHost.
    void loadDocumentText() override;
    bool takeDocumentTextAsEdit() override;
    void showDocumentWindow() override;
    void closeDocumentWindow() override;
    QWidget* documentWindowWidget() override { return this; }

    ManuscriptDocument* manuscript() const;
    ScriptTextView* textView() const { return editorHost->textView(); }
    SceneNavigator* navigator() const { return sceneNavigator; }
    FormatMarkerBar* markerBar() const { return formatMarkerBar; }
    // The find and replace bar above the text; hidden until the author asks to find.
    ScriptFindBar* findBar() const { return scriptFindBar; }
    LibraryPanel* librarySidebar() const { return libraryPanel; }
    QToolBar* toolbar() const;
    VoiceWritingBar* voiceWritingBar() const { return voiceBar; }
    VoiceDictationEngine& dictationEngine() const { return voiceControls->engine(); }
    // Voice writing itself, for those that follow its state.
    EditorVoiceWriting& voiceWriting() const { return voiceControls->writing(); }

    // The document exists and is shown as a note.
    bool isNoteMode() const { return presentation->isNoteMode(); }
    bool isSourceMode() const { return presentation->isSourceMode(); }

    // The panel toggles of the toolbar: the author's wish for each panel.
    void toggleLibrary() { presentation->togglePanel(EditorPanel::library); }
    void toggleSidebar() { presentation->togglePanel(EditorPanel::outline); }
    bool wantsLibraryPanel() const { return presentation->panelWishes().wantsLibrary; }
    bool wantsOutlinePanel() const { return presentation->panelWishes().wantsOutline; }
    SidePanels shownSidePanels() const { return presentation->shownSidePanels(); }
    // The writing / code switch: the code view shows every marker in a monospaced font. Refused while the
    // input method composes (the switch snaps back); an index behind the text is brought up to date first.
    void setSourceMode(bool isSource) { presentation->setSourceMode(isSource); }
    // The writing / code switch of the menu (Ctrl+E).
    void toggleSourceMode() { setSourceMode(!isSourceMode()); }
    // The script / note switch of the footer.
    void toggleDocumentMode() { presentation->toggleDocumentMode(); }
    // Formats the caret's line as the role (the format menu).
    void formatLine(Kestrine::LineRole role) { applyLineRole(role); }

    // Voice writing: the author speaks and each phrase becomes lines of the active voice slot's role. The
    // toolbar's and the footer's voice buttons toggle it; the menu's voice items and quick capture call these.
    bool isVoiceWritingActive() const { return voiceWriting().isVoiceWritingActive(); }
    // Voice writing is on and its engine listens or is about to: the voice buttons show it on.
    bool isDictationShownOn() const { return voiceWriting().isDictationShownOn(); }
    // Leaves voice writing that is on, else enters it and starts its engine (Ctrl+R).
    void toggleVoiceWriting() { voiceWriting().toggleVoiceWriting(); }
    // Enters voice writing in the active slot, from the code view the writing view first; starting the
    // engine listens at once. Nothing when voice writing is on already.
    void enterVoiceWriting(bool startEngine) { voiceWriting().enterVoiceWriting(std::nullopt, startEngine); }
    // Commits the live phrase and leaves voice writing; nothing when it is off.
    void exitVoiceWriting() { voiceWriting().exitVoiceWriting(); }
    // Pauses or resumes listening in voice writing.
    void toggleVoicePause() { voiceWriting().toggleVoicePause(); }
    // Shows the voice bar when hidden, then the slot configuration next to it (Ctrl+,).
    void configureVoiceSlots() { voiceWriting().configureVoiceSlots(); }
    // The voice bar outside voice writing: shown or hidden at the author's wish; hiding it leaves voice
    // writing. A note never shows it.
    void toggleCastBar() { presentation->toggleCastBar(); }
    bool wantsCastBar() const { return voiceWriting().wantsCastBar(); }

    // Dual page: a second page left of the first showing the same text. Below dualPageKeepsPanelsWidth the
    // side panels make room, and come back when dual page ends outside focus mode.
    void toggleDualPage() { presentation->toggleDualPage(); }
    // Continuous flow or independent pages; turns dual page on when it is off, keeping the flow setting.
    void toggleDualPageSyncMode() { presentation->toggleDualPageSyncMode(); }
    bool isDualPage() const { return editorHost->isDualPage(); }
    bool isDualPageContinuousFlow() const { return editorHost->isContinuousFlow(); }
    ScriptTextView* companionView() const { return editorHost->companionView(); }
    QLabel* leftPageLabel() const { return editorHost->leftPageLabel(); }
    QLabel* rightPageLabel() const { return editorHost->rightPageLabel(); }
    // Shows the library and puts the focus in its search field (or on its add-folder button).
    void focusLibrary() { presentation->focusLibrary(); }
    // Shows the navigator and puts the focus in it.
    void focusNavigation() { presentation->focusNavigation(); }
    // Shows the library and asks for folders to add to it.
    void addLibraryFolder() { presentation->addLibraryFolder(); }

    // Focus mode: no panels, marker bar or footer, the text dimmed but for the caret's paragraph and the
    // counts in a corner. Leaving gives back the panels the author wanted before, unless a panel command
    // ran meanwhile: then both panels are wanted.
    void toggleFocusMode() { presentation->toggleFocusMode(); }
    bool isFocusMode() const { return presentation->isFocusMode(); }
    // The font scale of the text in steps of 0.08 within its range, or back to 1; the result is stored for
    // the windows built from now on.
    void increaseFontSize() { presentation->increaseFontSize(); }
    void decreaseFontSize() { presentation->decreaseFontSize(); }
    void resetFontSize() { presentation->resetFontSize(); }

    // The pipeline.
    const Kestrine::ScriptIndex& index() const;
    quint64 generation() const;
    quint64 parsedGeneration() const;
    bool isIndexCurrent() const { return parsedGeneration() == generation(); }
    ScriptIndexWorker& indexWorker() const;
    // Applies an index of the view's text made for a generation; an older generation's index is dropped.
    void applyIndex(const Kestrine::ScriptIndex& index, quint64 generation);
    // Tags a name of the script as a character, prop or scene; none removes its tag.
    void tagEntity(const QString& name, std::optional<ScriptEntityKind> kind) { textFlow->tagEntity(name, kind); }
    // Puts the caret on a range the navigator chose and shows it at 30 % of the height; in a long text still
    // being appended, once the appending has brought the range in.
    void revealRange(Kestrine::TextRange range) { textFlow->revealRange(range); }
    // Formats the caret's line as the role (the marker bar); a blank line first gives the line above the
    // sentence mark it lacks.
    void applyLineRole(Kestrine::LineRole role) { textFlow->applyLineRole(role); }

    // The footer.
    QLabel* locationLabel() const;
    QLabel* countLabel() const;
    QLabel* saveLabel() const;
    QLabel* cornerLabel() const { return editorHost->cornerLabel(); }

    // Export: asks where to save the formal copy of the document in the format and writes it there in the
    // background.
    void exportManuscript(ExportFormat format);

signals:
    // The author asked for an online update check (toolbar or footer).
    void updateCheckRequested();

protected:
    // Becoming the active window hides any hover card and marks the window's file in the sidebar again.
    bool event(QEvent* event) override;
    // Closing the window closes its document, after the review of unsaved changes; the document then
    // closes the window.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildEditorLayout();
    void makeParts();
    void connectControls();
    // The frame the last window had; centred at the default size when none is stored.
    void restoreFrame();
    void saveFrame() const;
    void refreshTitle();
    void refreshStatus();
    // The window and its toolbar keep paper and ink even where the application palette is not the program's.
    void holdWindowColors();
    void windowBecameKey();

    QPointer<ManuscriptDocument> document;
    const EditorServices services;
    DocumentEntityTags entityTags;

    WritingWorkspaceView* workspace = nullptr;
    EditorPages* editorHost = nullptr;
    SceneNavigator* sceneNavigator = nullptr;
    LibraryPanel* libraryPanel = nullptr;
    FormatMarkerBar* formatMarkerBar = nullptr;
    ScriptFindBar* scriptFindBar = nullptr;
    VoiceWritingBar* voiceBar = nullptr;
    HairlineRuleView* libraryRule = nullptr;
    HairlineRuleView* outlineRule = nullptr;
    EditorFooter* footer = nullptr;
    EditorToolbar* windowToolbar = nullptr;

    EditorIndexPipeline* pipeline = nullptr;
    EditorChromeFade* chromeFade = nullptr;
    EditorPresentation* presentation = nullptr;
    EditorTextFlow* textFlow = nullptr;
    EditorLibraryCommands* libraryCommands = nullptr;
    EditorExporter* exporter = nullptr;
    bool isClosingForDocument = false;
    // Made after the views and the bars, and gone before them.
    std::unique_ptr<EditorVoiceControls> voiceControls;
};

}
