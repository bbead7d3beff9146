/*
 * Assembles a manuscript's editor window from its parts and routes signals and commands between
 * them. Construction goes from the widgets and the toolbar to the parts that take references to
 * them, then to the connections, and last to the document's text. After that the methods here
 * mostly forward to the pipeline, the footer, the exporter or the text flow. The document is held
 * weakly, so the title, the status and the closing path test it for null. Closing takes two steps:
 * closeEvent passes the request on to the document side, and closeDocumentWindow hides and deletes
 * the window.
 */
#include "Norvelia/Editor/EditorWindow.h"

#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorChromeFade.h"
#include "Norvelia/Editor/EditorExporter.h"
#include "Norvelia/Editor/EditorFooter.h"
#include "Norvelia/Editor/EditorIndexPipeline.h"
#include "Norvelia/Editor/EditorLibraryCommands.h"
#include "Norvelia/Editor/EditorToolbar.h"
#include "Norvelia/Editor/EditorWorkspaceViews.h"
#include "Norvelia/Editor/FormatMarkerBar.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AdaptivePaletteRoles.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/MemoryRelease.h"
#include "Norvelia/Kit/ShortcutText.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/Library/LibrarySidebar.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/View/ScriptFindBar.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/Voice/VoiceWritingBar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Norvelia {

// The parameter services is moved from and hides the member of the same name, so the body must
// read this->services. entityTags is declared after services and can therefore be built from the
// member.
EditorWindow::EditorWindow(ManuscriptDocument& manuscript, EditorServices services, QWidget* parent)
    : QMainWindow(parent)
    , document(&manuscript)
    , services(std::move(services))
    , entityTags(this->services.entities, this->services.documents, manuscript)
{
    // The clock is dereferenced while the footer, the pipeline and the chrome fade are built.
    // Builds without Qt's assertions do not check this.
    Q_ASSERT(this->services.prompter && this->services.clock);
    setObjectName(u"manuscriptWindow"_s);
    // A close must not delete the window by itself; closeDocumentWindow does that with
    // deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(630, 390);
    restoreFrame();

    // makeParts dereferences the toolbar and the widgets of the layout, and connectControls uses
    // the parts, so these calls cannot change places.
    buildEditorLayout();
    windowToolbar = new EditorToolbar(this);
    addToolBar(Qt::TopToolBarArea, windowToolbar);
    makeParts();
    connectControls();
    holdWindowColors();

    connect(&manuscript, &ManuscriptDocument::displayNameChanged, this, &EditorWindow::refreshTitle);
    connect(&manuscript, &ManuscriptDocument::editedChanged, this, &EditorWindow::refreshTitle);
    connect(&manuscript, &ManuscriptDocument::filePathChanged, this, [this] {
        refreshTitle();
        // Queued, so the marking runs from the event loop after the handlers of this change have
        // returned. With the window as context, the call is dropped if the window is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this] { libraryCommands->markOwnFileInLibrary(false); }, Qt::QueuedConnection);
    });
    connect(&manuscript, &ManuscriptDocument::storageStatusChanged, this, &EditorWindow::refreshStatus);
    // The note covers the status only for its duration; noteEnded then leads to refreshStatus,
    // which shows the storage status again.
    connect(&manuscript, &ManuscriptDocument::fileTextTaken, this, [this] {
        footer->showNote(u"已载入其他程序对文件的改动 · %1 可撤销"_s.arg(shortcutText(QKeySequence::Undo)),
            this->services.timings.fileTakenNoteDuration);
    });
    refreshTitle();
    QMetaObject::invokeMethod(this, [this] { libraryCommands->markOwnFileInLibrary(false); }, Qt::QueuedConnection);

    textView()->setUndoStack(&manuscript.undoStack());
    loadDocumentText();
    textView()->setFocus();
}

EditorWindow::~EditorWindow()
{
    // Voice writing holds references to the view, the bars and the toolbar, so it goes first.
    // Those are child widgets, which the base class destructor deletes later.
    voiceControls.reset();
    pipeline->cancelPending();
    // Only a window destroyed by another way than closeDocumentWindow has to take itself off the
    // document's list. The pointer is null when the document went first.
    if (document && !isClosingForDocument)
        document->removeWindow(*this);
}

void EditorWindow::buildEditorLayout()
{
    workspace = new WritingWorkspaceView(this);
    setCentralWidget(workspace);
    // textView() goes through editorHost, so the pages must exist before the find bar, which takes
    // the view.
    editorHost = new EditorPages(services.idleTurns, workspace);
    // libraryPanel is set either way, so the layout and the later parts can dereference it without
    // a test.
    if (services.library) {
        libraryPanel = new LibrarySidebar(*services.library,
            {.folderPicker = nullptr,
                .clock = services.clock,
                .searchDelay = services.timings.librarySearchDelay,
                .hoverHint = &services.hoverHint},
            workspace);
    } else {
        libraryPanel = new LibraryPanel(workspace);
    }
    libraryPanel->setObjectName(u"folderLibrary"_s);
    libraryPanel->setFixedWidth(libraryWidth);
    sceneNavigator = new SceneNavigator(workspace);
    sceneNavigator->setObjectName(u"sceneOutline"_s);
    sceneNavigator->setFixedWidth(outlineWidth);
    formatMarkerBar = new FormatMarkerBar(workspace);
    formatMarkerBar->setObjectName(u"formatMarkers"_s);
    formatMarkerBar->setFixedHeight(FormatMarkerBar::barHeight);
    scriptFindBar = new ScriptFindBar(textView(), workspace);
    scriptFindBar->setObjectName(u"findBar"_s);
    voiceBar = new VoiceWritingBar(workspace);
    voiceBar->setFixedHeight(VoiceWritingBar::barHeight);
    libraryRule = new HairlineRuleView(workspace);
    outlineRule = new HairlineRuleView(workspace);
    // The callbacks answer false once the window is gone. They also reach presentation and
    // voiceControls, which makeParts creates later, so the footer must not call them while it is
    // being constructed.
    const QPointer<EditorWindow> window(this);
    footer = new EditorFooter(
        *services.clock, [window] { return window && window->isNoteMode(); },
        [window] { return window && window->isDictationShownOn(); }, workspace);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(formatMarkerBar);
    column->addWidget(scriptFindBar);
    column->addWidget(editorHost, 1);
    column->addWidget(voiceBar);
    column->addWidget(footer);

    auto* columns = new QHBoxLayout(workspace);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(libraryPanel);
    columns->addWidget(libraryRule);
    // The text column takes all the width the fixed columns leave: at 1160 px with both panels
    // shown, 1160 − 196 − 264 = 700 px, less the two rules.
    columns->addLayout(column, 1);
    columns->addWidget(outlineRule);
    columns->addWidget(sceneNavigator);
}

// Each part is made after those it takes by reference: the presentation needs the pipeline, the
// chrome fade and the voice controls, and the text flow needs the presentation. Apart from
// voiceControls, the parts get the window as parent, which deletes them.
void EditorWindow::makeParts()
{
    ScriptTextView* view = textView();
    pipeline = new EditorIndexPipeline(*view, *services.clock, services.timings.reparseDelay, this);
    // This test reads presentation and voiceControls, both still null here, so it may run only
    // after makeParts has set them.
    chromeFade = new EditorChromeFade(*formatMarkerBar, *footer, *services.clock, services.timings,
        [this] { return isFocusMode() || isVoiceWritingActive(); }, this);
    // The index and the entities are passed as functions, so voice writing gets the current ones
    // at each call and not those of the moment it was built.
    voiceControls = std::make_unique<EditorVoiceControls>(*view, *voiceBar, *windowToolbar, *footer,
        EditorVoiceWritingServices {services.voicePresets, services.clock,
            [this]() -> const Kestrine::ScriptIndex& { return index(); }, [this] { return entityTags.entities(); }},
        services.voice, [this] { return isNoteMode(); });
    presentation = new EditorPresentation({*workspace, *editorHost, *libraryPanel, *libraryRule, *sceneNavigator,
                                              *outlineRule, *formatMarkerBar, *footer, *windowToolbar, *pipeline,
                                              *chromeFade, *voiceControls, services.diagnostics},
        *document, this);
    presentation->readStoredFontScale();
    textFlow = new EditorTextFlow({*editorHost, *pipeline, *presentation, *chromeFade, voiceWriting(), *sceneNavigator,
                                      *formatMarkerBar, *footer, entityTags, services.timings},
        *document, this);
    libraryCommands = new EditorLibraryCommands(
        *this, *libraryPanel, *document, services.documents, services.library, services.prompter, this);
    exporter = new EditorExporter(*this, *document, services.documents, services.prompter, this);
}

void EditorWindow::connectControls()
{
    connect(workspace, &WritingWorkspaceView::onWidthChange, presentation, &EditorPresentation::layoutSidePanels);
    // The connection reports only later changes of width; this call lays the panels out for the
    // width at the start.
    presentation->layoutSidePanels(workspace->width());
    connect(&voiceWriting(), &EditorVoiceWriting::parseRequested, pipeline, &EditorIndexPipeline::parseNow);
    connect(&voiceWriting(), &EditorVoiceWriting::writingViewRequested, presentation,
        [this] { presentation->setSourceMode(false); });
    connect(libraryPanel, &LibraryPanel::onOpenFile, libraryCommands, &EditorLibraryCommands::openLibraryFile);
    connect(libraryPanel, &LibraryPanel::onNewFile, libraryCommands, &EditorLibraryCommands::createLibraryFile);
    connect(footer, &EditorFooter::documentModeToggleRequested, this, &EditorWindow::toggleDocumentMode);
    connect(footer, &EditorFooter::voiceWritingToggleRequested, this, &EditorWindow::toggleVoiceWriting);
    connect(footer, &EditorFooter::updateCheckRequested, this, &EditorWindow::updateCheckRequested);
    connect(footer, &EditorFooter::noteEnded, this, &EditorWindow::refreshStatus);
    connect(windowToolbar, &EditorToolbar::libraryToggleRequested, this, &EditorWindow::toggleLibrary);
    connect(windowToolbar, &EditorToolbar::voiceWritingToggleRequested, this, &EditorWindow::toggleVoiceWriting);
    connect(windowToolbar, &EditorToolbar::presentationChosen, presentation,
        &EditorPresentation::switchEditingPresentation);
    connect(windowToolbar, &EditorToolbar::exportRequested, this, &EditorWindow::exportManuscript);
    connect(windowToolbar, &EditorToolbar::updateCheckRequested, this, &EditorWindow::updateCheckRequested);
    connect(windowToolbar, &EditorToolbar::outlineToggleRequested, this, &EditorWindow::toggleSidebar);
    connect(exporter, &EditorExporter::exported, footer, [this](const QString& destination) {
        footer->showExportResult(destination, services.timings.exportNoteDuration);
    });
}

void EditorWindow::loadDocumentText()
{
    textFlow->loadDocumentText();
    refreshStatus();
}

bool EditorWindow::takeDocumentTextAsEdit()
{
    // The result is kept so that the status is refreshed whether or not the text was taken.
    const bool isTaken = textFlow->takeDocumentTextAsEdit();
    refreshStatus();
    return isTaken;
}

void EditorWindow::showDocumentWindow()
{
    show();
    raise();
    activateWindow();
}

// The flag is set before the window is hidden and deleted, so that a close event passes straight
// through and the destructor does not call removeWindow on a document that is already closing the
// window.
void EditorWindow::closeDocumentWindow()
{
    saveFrame();
    isClosingForDocument = true;
    pipeline->cancelPending();
    hide();
    // Deleted from the event loop, since this call can come from closeEvent through closeDocument,
    // with methods of this window still on the stack.
    deleteLater();
    if (document)
        services.memoryRelease.noteClosedText(document->buffer().snapshot().file.text().size());
}

// With no document, or when the document is already closing the window, the event takes Qt's
// normal course. Otherwise it only starts the closing of the document.
void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (!document || isClosingForDocument) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The phrase being spoken belongs in the text that the review of unsaved changes sees.
    exitVoiceWriting();
    // Ignoring the event keeps the window open until the document closes it, so a close the author
    // cancels leaves it on screen.
    event->ignore();
    services.documents.closeDocument(*document);
}

bool EditorWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        windowBecameKey();
    return QMainWindow::event(event);
}

void EditorWindow::windowBecameKey()
{
    services.hoverHint.hide();
    libraryCommands->markOwnFileInLibrary(true);
}

void EditorWindow::restoreFrame()
{
    // The default size and place are set first and stay in force when no frame is stored or
    // restoreGeometry rejects the data.
    resize(1160, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A stored frame replaces the centred one. On a free area of 1920 × 1080 at the origin,
    // centring gives x = 959 − 579 = 380 and y = 539 − 359 = 180.
    if (const std::optional<QByteArray> frame = Settings().data(Settings::manuscriptWindowFrameKey))
        restoreGeometry(*frame);
}

void EditorWindow::saveFrame() const
{
    Settings().setData(Settings::manuscriptWindowFrameKey, saveGeometry());
}

ManuscriptDocument* EditorWindow::manuscript() const
{
    return document;
}

QToolBar* EditorWindow::toolbar() const
{
    return windowToolbar;
}

void EditorWindow::refreshTitle()
{
    const QString name = document ? document->displayName() : QString();
    // Qt shows its modified mark in place of [*] while setWindowModified is true and drops the
    // placeholder otherwise, so the title must contain it.
    setWindowTitle((name.isEmpty() ? u"未命名剧本"_s : name) + u"[*]"_s);
    setWindowModified(document && document->isEdited());
}

void EditorWindow::refreshStatus()
{
    footer->showStatus(document ? document->storageStatusText() : QString());
}

void EditorWindow::holdWindowColors()
{
    using namespace AdaptivePalette;
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(windowToolbar)}) {
        followAdaptiveColors(*widget, {{QPalette::Window, &paperColor()}, {QPalette::Button, &paperColor()},
            {QPalette::ButtonText, &inkColor()}, {QPalette::WindowText, &inkColor()},
            {QPalette::Highlight, &accentTintColor()}});
    }
}

const Kestrine::ScriptIndex& EditorWindow::index() const
{
    return pipeline->index();
}

quint64 EditorWindow::generation() const
{
    return pipeline->generation();
}

quint64 EditorWindow::parsedGeneration() const
{
    return pipeline->parsedGeneration();
}

ScriptIndexWorker& EditorWindow::indexWorker() const
{
    return pipeline->indexWorker();
}

void EditorWindow::applyIndex(const Kestrine::ScriptIndex& index, quint64 generation)
{
    pipeline->applyIndex(index, generation);
}

QLabel* EditorWindow::locationLabel() const
{
    return footer->locationLabel();
}

QLabel* EditorWindow::countLabel() const
{
    return footer->countLabel();
}

QLabel* EditorWindow::saveLabel() const
{
    return footer->saveLabel();
}

void EditorWindow::exportManuscript(ExportFormat format)
{
    // The outcome comes back through the exporter's exported signal, which connectControls passes
    // to the footer as a note.
    exporter->exportManuscript(format);
}

}
