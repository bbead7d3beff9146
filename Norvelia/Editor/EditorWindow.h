#pragma once

#include "Document/DocumentWindowHost.h"
#include "Document/ScriptEntity.h"
#include "Editor/ExportFormat.h"
#include "Editor/SidePanelRule.h"
#include "Foundation/TextRange.h"
#include "Screenplay/LineRole.h"
#include "Screenplay/ScriptIndex.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolBar;
class QButtonGroup;
class QWidget;

namespace Norvelia {

class EditorPrompter;
class FormatMarkerBar;
class HairlineRuleView;
class LibraryPanel;
class LocalFolderLibrary;
class ManuscriptDocument;
class SceneNavigator;
class ScriptIndexWorker;
class ScriptTextView;
class VoiceBarPanel;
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

    // Builds the window of the document, loads its text and puts the caret in the text. The library may
    // be none (tests); the window then offers no library files.
    EditorWindow(ManuscriptDocument& manuscript, LocalFolderLibrary* library, QWidget* parent = nullptr);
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
    LibraryPanel* librarySidebar() const { return libraryPanel; }
    QToolBar* toolbar() const { return windowToolbar; }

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
    // The writing / code switch: the code view shows every marker in a monospaced font.
    void setSourceMode(bool isSource);
    // The script / note switch of the footer.
    void toggleDocumentMode();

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
    // Formats the caret's line as the role (the marker bar).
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
    // What the window asks the author (the dialogs unless a test answers).
    void setPrompter(std::shared_ptr<EditorPrompter> prompter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditorLayout();
    void buildFooter(QWidget* footerView);
    void buildToolbar();
    void readStoredFontScale();
    void installCallbacks();
    void refreshTitle();
    void applyDocumentModeChrome();
    void refreshAppearance();
    void syncLibraryHighlight();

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
    QPointer<LocalFolderLibrary> library;

    ScriptTextView* mainTextView = nullptr;
    SceneNavigator* sceneNavigator = nullptr;
    LibraryPanel* libraryPanel = nullptr;
    FormatMarkerBar* formatMarkerBar = nullptr;
    VoiceBarPanel* voiceBar = nullptr;
    WritingWorkspaceView* workspace = nullptr;
    QWidget* editorHost = nullptr;
    HairlineRuleView* libraryRule = nullptr;
    HairlineRuleView* outlineRule = nullptr;
    QLabel* immersiveCornerLabel = nullptr;
    QWidget* footer = nullptr;
    QLabel* location = nullptr;
    QLabel* count = nullptr;
    QPushButton* docModeButton = nullptr;
    QLabel* save = nullptr;
    QPushButton* versionButton = nullptr;
    QToolBar* windowToolbar = nullptr;
    QButtonGroup* modeControl = nullptr;

    ScriptIndexWorker* worker = nullptr;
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
    // The panel wishes from before focus mode; none once a panel command ran in it.
    struct PanelWishes {
        bool wantsLibrary;
        bool wantsOutline;
    };
    std::optional<PanelWishes> savedFocusPanels;
    SidePanels shownPanels;

    std::optional<QString> highlightedPath;
    bool isClosingForDocument = false;
    std::shared_ptr<EditorPrompter> prompter;
};

}
