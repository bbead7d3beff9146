#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/LineRole.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/DocumentMode.h"
#include "Norvelia/Document/DocumentWindowHost.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/Editor/EditorServices.h"
#include "Norvelia/Editor/ExportFormat.h"
#include "Norvelia/Editor/SidePanelRule.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;
class QButtonGroup;
class QWidget;

namespace Norvelia {

class EditorPrompter;
class EditorVoiceWriting;
class FormatMarkerBar;
class ScriptFindBar;
class HairlineRuleView;
class LibraryFolderAccess;
class LibraryPanel;
class LocalFolderLibrary;
class ManuscriptDocument;
class SceneNavigator;
class VoicePresetStore;
class WhisperOfflineManager;
class DocumentTextSync;
class ScriptIndexWorker;
class ScriptTextView;
class VoiceConfigPopover;
class VoiceWritingBar;
class WritingWorkspaceView;

// The window of one manuscript: the library column on the left (196 px), the text column in the middle
// (marker bar, the page or pages, the voice bar and the footer) and the navigator on the right (264 px),
// fixed columns that slide out when the window is too narrow for both panels. The toolbar and the footer
// carry the window's own controls. The document owns the window and closes it; the window holds the
// document weakly and tolerates its absence.
//
// The text pipeline: the view holds the text with "\n" line breaks, the document buffer with the file's
// own; every character edit goes to the document at once, and the text is indexed again on a worker
// thread after each pause in typing. Only the index of the latest edit is applied: it restyles the lines
// that changed and feeds the navigator, the marker bar and the footer. Nothing composed by an input method
// reaches the document or the index before it is committed. Main thread only.
class EditorWindow : public QMainWindow, public DocumentWindowHost {
    Q_OBJECT

public:
    static constexpr int libraryWidth = 196;
    static constexpr int outlineWidth = 264;
    static constexpr int footerHeight = 28;

    // Builds the window of the document, loads its text and puts the caret in the text. With a library the
    // left column is its sidebar; without one (tests) the column stays empty and the window offers no
    // library files. The window takes the frame the last one closed had. The prompter asks the author
    // where to export and shows errors (the program's dialogs, or a test's answers). The window's dictation
    // engine works with the voice services given (tests give fakes), else with the program's own for Chinese;
    // voice writing with the program's preset store. Without them (tests) the window makes its own.
    EditorWindow(ManuscriptDocument& manuscript, EditorServices services, LocalFolderLibrary* library,
        std::shared_ptr<EditorPrompter> prompter, std::optional<VoiceDictationServices> voiceServices = std::nullopt,
        VoicePresetStore* voicePresets = nullptr, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // DocumentWindowHost.
    void loadDocumentText() override;
    void showDocumentWindow() override;
    void closeDocumentWindow() override;
    QWidget* documentWindowWidget() override { return this; }

    ManuscriptDocument* manuscript() const;
    ScriptTextView* textView() const { return mainTextView; }
    SceneNavigator* navigator() const { return sceneNavigator; }
    FormatMarkerBar* markerBar() const { return formatMarkerBar; }
    // The find and replace bar above the text; hidden until the author asks to find.
    ScriptFindBar* findBar() const { return scriptFindBar; }
    LibraryPanel* librarySidebar() const { return libraryPanel; }
    QToolBar* toolbar() const { return windowToolbar; }
    VoiceWritingBar* voiceWritingBar() const { return voiceBar; }
    VoiceDictationEngine& dictationEngine() const { return *voiceEngine; }
    // Voice writing itself, for those that follow its state.
    EditorVoiceWriting& voiceWriting() const { return *voiceWritingState; }

signals:
    // The author asked for an online update check (toolbar or footer).
    void updateCheckRequested();

public:

    // The document exists and is shown as a note.
    bool isNoteMode() const;
    bool isSourceMode() const { return sourceMode; }

    // The panel toggles of the toolbar: the author's wish for each panel.
    void toggleLibrary();
    void toggleSidebar();
    bool wantsLibraryPanel() const { return wantsLibrary; }
    bool wantsOutlinePanel() const { return wantsOutline; }
    // The writing / code switch: the code view shows every marker in a monospaced font. Refused while the
    // input method composes (the switch snaps back); an index behind the text is brought up to date first.
    void setSourceMode(bool isSource);
    // Applies the segment the writing / code switch shows.
    void switchEditingPresentation();
    // The script / note switch of the footer.
    void toggleDocumentMode();
    // The writing / code switch of the menu (Ctrl+E).
    void toggleSourceMode();
    // Formats the caret's line as the role (the format menu).
    void formatLine(Kestrine::LineRole role);

    // Voice writing: the author speaks and each phrase becomes lines of the active voice slot's role. The
    // toolbar's and the footer's voice buttons toggle it; the menu's voice items and quick capture call these.
    bool isVoiceWritingActive() const;
    // Voice writing is on and its engine listens or is about to: the voice buttons show it on.
    bool isDictationShownOn() const;
    // Leaves voice writing that is on, else enters it and starts its engine (Ctrl+R).
    void toggleVoiceWriting();
    // Enters voice writing in the active slot, from the code view the writing view first; starting the
    // engine listens at once. Nothing when voice writing is on already.
    void enterVoiceWriting(bool startEngine);
    // Commits the live phrase and leaves voice writing; nothing when it is off.
    void exitVoiceWriting();
    // Pauses or resumes listening in voice writing.
    void toggleVoicePause();
    // Shows the voice bar when hidden, then the slot configuration next to it (Ctrl+,).
    void configureVoiceSlots();
    // The voice bar outside voice writing: shown or hidden at the author's wish; hiding it leaves voice
    // writing. A note never shows it.
    void toggleCastBar();
    bool wantsCastBar() const;

    // Dual page: a second page left of the first showing the same text, either the page just above the
    // first one's (continuous flow) or scrolled on its own. Below dualPageKeepsPanelsWidth the side panels
    // make room, and come back when dual page ends outside focus mode.
    void toggleDualPage();
    // Continuous flow or independent pages; turns dual page on when it is off, keeping the flow setting.
    void toggleDualPageSyncMode();
    bool isDualPage() const { return isDualPageActive; }
    bool isDualPageContinuousFlow() const { return dualPageContinuousFlow; }
    // The left page; none before dual page was first turned on.
    ScriptTextView* companionView() const { return companionTextView; }
    QLabel* leftPageLabel() const { return leftLabel; }
    QLabel* rightPageLabel() const { return rightLabel; }
    // Brings the left page and the page labels in line with the right page.
    void syncDualPageScroll();
    // Shows the library and puts the focus in its search field (or on its add-folder button).
    void focusLibrary();
    // Shows the navigator and puts the focus in it.
    void focusNavigation();
    // Shows the library and asks for folders to add to it.
    void addLibraryFolder();

    // Opens a manuscript of an opened library folder (the sidebar's choice); the document keeps the
    // folder's access while it is open. A file outside every opened folder is refused with an error.
    void openLibraryFile(const QString& filePath);
    // Makes a new empty manuscript of the mode in a library folder, under the first free name, and opens
    // it; without a folder, or outside every opened folder, opens a new untitled manuscript of the mode.
    void createLibraryFile(const std::optional<QString>& folderPath, DocumentMode mode);

    // Focus mode: no panels, marker bar or footer, the text dimmed but for the caret's paragraph and the
    // counts in a corner. Leaving gives back the panels the author wanted before, unless a panel command
    // ran meanwhile: then both panels are wanted.
    void toggleFocusMode();
    bool isFocusMode() const { return isImmersiveMode; }
    // The font scale of the text in steps of 0.08 within its range, or back to 1; the result is stored for
    // the windows built from now on.
    void increaseFontSize();
    void decreaseFontSize();
    void resetFontSize();

    // Shows or hides the side panels for a content width.
    void layoutSidePanels(int width);
    SidePanels shownSidePanels() const { return shownPanels; }

    // The pipeline.
    const Kestrine::ScriptIndex& index() const { return currentIndex; }
    quint64 generation() const;
    quint64 parsedGeneration() const { return appliedGeneration; }
    bool isIndexCurrent() const { return parsedGeneration() == generation(); }
    ScriptIndexWorker& indexWorker() const { return *worker; }
    // Applies an index of the view's text made for a generation; an older generation's index is dropped.
    void applyIndex(const Kestrine::ScriptIndex& index, quint64 generation);
    // Tags a name of the script as a character, prop or scene; none removes its tag.
    void tagEntity(const QString& name, std::optional<ScriptEntityKind> kind);
    // Puts the caret on a range the navigator chose and shows it at 30 % of the height.
    void revealRange(Kestrine::TextRange range);
    // Formats the caret's line as the role (the marker bar); a blank line first gives the line above the
    // sentence mark it lacks.
    void applyLineRole(Kestrine::LineRole role);
    // The key of this document in the entity store.
    QString entityDocumentKey() const;
    bool isChromeDimmed() const { return chromeDimmedForTyping; }
    void restoreChrome();

    // The footer.
    QLabel* locationLabel() const { return location; }
    QLabel* countLabel() const { return count; }
    QLabel* saveLabel() const { return save; }
    QLabel* cornerLabel() const { return immersiveCornerLabel; }
    void refreshStatus();

    // Export: asks where to save the formal copy of the document in the format and writes it there in the
    // background. A destination that is the file of any open manuscript is refused, so an export never
    // replaces a manuscript and its notes; an existing unopened file is replaced in one step.
    void exportManuscript(ExportFormat format);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Becoming the active window hides any hover card and marks the window's file in the sidebar again.
    bool event(QEvent* event) override;
    // Closing the window closes its document, after the review of unsaved changes; the document then
    // closes the window.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildEditorLayout();
    void makeDualPageChrome();
    void makeCompanionPage();
    void placePageLabels();
    // The shared body of the panel commands: the panel becomes wanted when hidden and unwanted when shown.
    void togglePanel(EditorPanel panel);
    void buildFooter(QWidget* footerView);
    void buildToolbar();
    void readStoredFontScale();
    // The frame the last window had; centred at the default size when none is stored.
    void restoreFrame();
    void saveFrame() const;
    void installCallbacks();
    void refreshTitle();
    void applyDocumentModeChrome();
    // The voice bar shows in script mode while it is wanted or voice writing is on.
    void layoutBottomBars();
    // Makes the dictation engine and voice writing and joins them to the view and the voice bar.
    void wireVoiceWriting(std::optional<VoiceDictationServices> voiceServices, VoicePresetStore* presets);
    // The voice buttons of the toolbar and the footer, by whether voice writing is on.
    void updateVoiceButtons();
    // Opens the slot configuration next to the anchor, or closes it when it is open.
    void toggleSlotConfiguration(QWidget* anchor);
    void closeSlotConfiguration();
    // In focus mode, once the events now queued have run, the caret's line goes to the reading height.
    void scheduleFocusModeFollowUp();
    void refreshAppearance();
    // Restyles the whole text of the page or pages for the current index and modes.
    void restyleWholeText();
    // Marks the document's file in the library sidebar; force marks it again though it is marked.
    void markOwnFileInLibrary(bool force);
    void windowBecameKey();
    void openCreatedLibraryFile(
        const QString& filePath, const std::shared_ptr<LibraryFolderAccess>& access, DocumentMode mode);

    void textEdited();
    void selectionChanged();
    void scheduleReparse(const QString& text, bool immediately);
    void updateLocationLabel();
    void updateCornerLabel();
    void scheduleChromeFade();
    void dimChromeForTyping();
    void setChromeOpacity(qreal markerBarOpacity, qreal footerOpacity);
    void scrollRangeNearTop(Kestrine::TextRange range);
    // Scrolls so that the range's first line stands this many pixels below the top of the view.
    void scrollRangeTo(Kestrine::TextRange range, int offsetFromTop);
    QList<ScriptEntity> documentEntities() const;
    void showTaggedEntities(const QList<ScriptEntity>& entities);
    void startExport(ExportFormat format, const QString& destination);
    void showExportResult(const QString& destination);
    void setFontScale(qreal scale);

    QPointer<ManuscriptDocument> document;
    const EditorServices services;
    QPointer<LocalFolderLibrary> library;

    ScriptTextView* mainTextView = nullptr;
    SceneNavigator* sceneNavigator = nullptr;
    LibraryPanel* libraryPanel = nullptr;
    FormatMarkerBar* formatMarkerBar = nullptr;
    ScriptFindBar* scriptFindBar = nullptr;
    VoiceWritingBar* voiceBar = nullptr;
    WritingWorkspaceView* workspace = nullptr;
    QWidget* editorHost = nullptr;
    HairlineRuleView* libraryRule = nullptr;
    HairlineRuleView* outlineRule = nullptr;
    QLabel* immersiveCornerLabel = nullptr;
    ScriptTextView* companionTextView = nullptr;
    HairlineRuleView* centerCreaseRule = nullptr;
    QLabel* leftLabel = nullptr;
    QLabel* rightLabel = nullptr;
    QWidget* footer = nullptr;
    QLabel* location = nullptr;
    QLabel* count = nullptr;
    QPushButton* docModeButton = nullptr;
    QLabel* save = nullptr;
    QPushButton* versionButton = nullptr;
    QPushButton* voiceHintButton = nullptr;
    QToolBar* windowToolbar = nullptr;
    QToolButton* voiceToolbarButton = nullptr;
    // The toolbar's place of the voice button, hidden in note mode.
    QAction* voiceToolbarItem = nullptr;
    QButtonGroup* modeControl = nullptr;

    ScriptIndexWorker* worker = nullptr;
    DocumentTextSync* textSync = nullptr;
    quint64 appliedGeneration = 0;
    Kestrine::ScriptIndex currentIndex;
    bool sourceMode = false;
    bool isLoading = false;
    bool firstRead = true;
    bool openAtBody = false;

    bool isImmersiveMode = false;
    QTimer chromeTimer;
    bool chromeDimmedForTyping = false;

    bool wantsLibrary = true;
    bool wantsOutline = true;
    EditorPanel preferredPanel = EditorPanel::library;
    struct PanelWishes {
        bool wantsLibrary;
        bool wantsOutline;
    };
    // The panel and voice bar wishes from before focus mode; none once a panel command ran in it.
    struct FocusWishes {
        PanelWishes panels;
        bool wantsCastBar;
    };
    std::optional<FocusWishes> savedFocusPanels;
    // The panel wishes from before dual page hid the panels; given back when it ends outside focus mode.
    std::optional<PanelWishes> savedDualPanels;
    bool isDualPageActive = false;
    bool dualPageContinuousFlow = true;
    bool isSyncingDualPageScroll = false;
    SidePanels shownPanels;

    std::optional<QString> highlightedPath;
    bool isClosingForDocument = false;
    const std::shared_ptr<EditorPrompter> prompter;

    // The voice parts the window was given none of; they outlive what uses them.
    std::unique_ptr<WhisperOfflineManager> ownOfflineVoice;
    std::unique_ptr<VoicePresetStore> ownVoicePresets;
    WhisperOfflineManager* offlineVoice = nullptr;
    VoicePresetStore* voicePresets = nullptr;
    // Made after the view and the bar; voice writing goes first, the engine before the views.
    std::unique_ptr<VoiceDictationEngine> voiceEngine;
    std::unique_ptr<EditorVoiceWriting> voiceWritingState;
    QPointer<VoiceConfigPopover> voiceConfigPopover;
};

}
