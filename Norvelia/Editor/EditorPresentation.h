#pragma once

#include "Norvelia/Editor/EditorPanelWishes.h"

#include <QObject>
#include <QPointer>

namespace Kestrine {
class RunDiagnostics;
}

namespace Norvelia {

class EditorChromeFade;
class EditorFooter;
class EditorIndexPipeline;
class EditorPages;
class EditorToolbar;
class EditorVoiceControls;
class FormatMarkerBar;
class HairlineRuleView;
class LibraryPanel;
class ManuscriptDocument;
class SceneNavigator;
class WritingWorkspaceView;

// The parts of an editor window whose presentation changes with its modes.
struct EditorPresentationServices {
    WritingWorkspaceView& workspace;
    EditorPages& pages;
    LibraryPanel& libraryPanel;
    HairlineRuleView& libraryRule;
    SceneNavigator& navigator;
    HairlineRuleView& outlineRule;
    FormatMarkerBar& markerBar;
    EditorFooter& footer;
    EditorToolbar& toolbar;
    EditorIndexPipeline& pipeline;
    EditorChromeFade& chromeFade;
    EditorVoiceControls& voice;
    // Records the mode switches.
    Kestrine::RunDiagnostics& diagnostics;
};

// How an editor window presents its manuscript: the side panels the author wants and the width allows,
// focus mode, dual page, the writing / code view, the script / note mode and the font scale. It keeps these
// modes; the window's commands for them come here. Main thread only.
class EditorPresentation : public QObject {
    Q_OBJECT

public:
    EditorPresentation(EditorPresentationServices services, ManuscriptDocument& document, QObject* parent = nullptr);

    // The document exists and is shown as a note.
    bool isNoteMode() const;
    bool isSourceMode() const { return sourceMode; }
    bool isFocusMode() const { return isImmersiveMode; }
    const EditorPanelWishes& panelWishes() const { return wishes; }
    SidePanels shownSidePanels() const { return shownPanels; }

    // Shows or hides the side panels for a content width.
    void layoutSidePanels(int width);
    // A panel command: the panel becomes wanted when hidden and unwanted when shown.
    void togglePanel(EditorPanel panel);
    void focusLibrary();
    void focusNavigation();
    void addLibraryFolder();
    // The voice bar shown or hidden at the author's wish.
    void toggleCastBar();

    void toggleFocusMode();
    // In focus mode, once the events now queued have run, the caret's line goes to the reading height.
    void scheduleFocusModeFollowUp();
    void toggleDualPage();
    void toggleDualPageSyncMode();

    void increaseFontSize();
    void decreaseFontSize();
    void resetFontSize();
    // The stored font scale, when it is within the range.
    void readStoredFontScale();

    void setSourceMode(bool isSource);
    // Applies the segment the writing / code switch shows.
    void switchEditingPresentation();
    void toggleDocumentMode();
    // The chrome of the document's mode: no voice writing, voice buttons or marker bar for a note.
    void applyDocumentModeChrome();
    // Restyles the whole text of the page or pages for the current index and modes.
    void restyleWholeText();
    void updateCornerLabel();

private:
    void setFontScale(qreal scale);

    const EditorPresentationServices services;
    QPointer<ManuscriptDocument> document;
    bool sourceMode = false;
    bool isImmersiveMode = false;
    EditorPanelWishes wishes;
    SidePanels shownPanels;
};

}
