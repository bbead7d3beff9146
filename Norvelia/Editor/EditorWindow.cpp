#include "Norvelia/Editor/EditorWindow.h"

#include "Kestrine/Release/ApplicationInfo.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorFooterTexts.h"
#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/EditorVoiceWritingTexts.h"
#include "Norvelia/Editor/EditorWorkspaceViews.h"
#include "Norvelia/Editor/FormatMarkerBar.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/Editor/ScriptIndexWorker.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AppearanceMonitor.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/Library/LibrarySidebar.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/View/ScriptFindBar.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Voice/VoiceWritingBar.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The build number; the program has no separate build counter, so "1".
void setTextColor(QWidget* widget, const AdaptiveColor& color, qreal alpha = 1.0)
{
    QPalette palette = widget->palette();
    const QColor resolved = color.resolved(AppearanceMonitor::shared().appearance(), alpha);
    palette.setColor(QPalette::WindowText, resolved);
    palette.setColor(QPalette::ButtonText, resolved);
    palette.setColor(QPalette::Text, resolved);
    widget->setPalette(palette);
}

QLabel* makeFooterLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(ViewFonts::systemFont(11));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QPushButton* makeFooterButton(const QString& title, const QFont& font, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(font);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}

EditorWindow::EditorWindow(ManuscriptDocument& manuscript, EditorServices services, LocalFolderLibrary* library,
    std::shared_ptr<EditorPrompter> prompter, std::optional<VoiceDictationServices> voiceServices,
    VoicePresetStore* voicePresets, QWidget* parent)
    : QMainWindow(parent)
    , document(&manuscript)
    , services(services)
    , library(library)
    , prompter(std::move(prompter))
{
    Q_ASSERT(this->prompter);
    worker = new ScriptIndexWorker(
        [this](const Kestrine::ScriptIndex& index, quint64 generation) { applyIndex(index, generation); }, this);
    chromeTimer.setSingleShot(true);
    connect(&chromeTimer, &QTimer::timeout, this, [this] {
        if (chromeDimmedForTyping)
            restoreChrome();
        else
            dimChromeForTyping();
    });

    setObjectName(u"manuscriptWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(630, 390);
    restoreFrame();

    buildEditorLayout();
    buildToolbar();
    installCallbacks();
    wireVoiceWriting(std::move(voiceServices), voicePresets);
    refreshAppearance();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::appearanceChanged, this,
        &EditorWindow::refreshAppearance);

    connect(&manuscript, &ManuscriptDocument::displayNameChanged, this, &EditorWindow::refreshTitle);
    connect(&manuscript, &ManuscriptDocument::editedChanged, this, &EditorWindow::refreshTitle);
    connect(&manuscript, &ManuscriptDocument::filePathChanged, this, [this] {
        refreshTitle();
        QMetaObject::invokeMethod(this, [this] { markOwnFileInLibrary(false); }, Qt::QueuedConnection);
    });
    connect(&manuscript, &ManuscriptDocument::storageStatusChanged, this, &EditorWindow::refreshStatus);
    refreshTitle();
    QMetaObject::invokeMethod(this, [this] { markOwnFileInLibrary(false); }, Qt::QueuedConnection);

    mainTextView->setUndoStack(&manuscript.undoStack());
    loadDocumentText();
    mainTextView->setFocus();
}

EditorWindow::~EditorWindow()
{
    voiceWritingState.reset();
    worker->cancelPending();
    if (document && !isClosingForDocument)
        document->removeWindow(*this);
}

void EditorWindow::showDocumentWindow()
{
    show();
    raise();
    activateWindow();
}

void EditorWindow::closeDocumentWindow()
{
    saveFrame();
    isClosingForDocument = true;
    worker->cancelPending();
    hide();
    deleteLater();
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (!document || isClosingForDocument) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The phrase being spoken belongs in the text that the review of unsaved changes sees.
    exitVoiceWriting();
    event->ignore();
    services.documents.closeDocument(*document);
}

void EditorWindow::restoreFrame()
{
    resize(1160, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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

bool EditorWindow::isNoteMode() const
{
    return document && document->documentMode() == DocumentMode::note;
}

void EditorWindow::refreshTitle()
{
    const QString name = document ? document->displayName() : QString();
    setWindowTitle((name.isEmpty() ? u"未命名剧本"_s : name) + u"[*]"_s);
    setWindowModified(document && document->isEdited());
}

void EditorWindow::buildEditorLayout()
{
    workspace = new WritingWorkspaceView(this);
    setCentralWidget(workspace);

    mainTextView = new ScriptTextView(workspace);
    mainTextView->setObjectName(u"scriptEditor"_s);
    mainTextView->setAccessibleName(u"剧本正文"_s);
    mainTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mainTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readStoredFontScale();

    LibrarySidebarServices sidebarServices;
    sidebarServices.hoverHint = services.hoverHint;
    libraryPanel = library ? new LibrarySidebar(*library, sidebarServices, workspace) : new LibraryPanel(workspace);
    libraryPanel->setObjectName(u"folderLibrary"_s);
    libraryPanel->setFixedWidth(libraryWidth);
    sceneNavigator = new SceneNavigator(workspace);
    sceneNavigator->setObjectName(u"sceneOutline"_s);
    sceneNavigator->setFixedWidth(outlineWidth);
    formatMarkerBar = new FormatMarkerBar(workspace);
    formatMarkerBar->setObjectName(u"formatMarkers"_s);
    formatMarkerBar->setFixedHeight(FormatMarkerBar::barHeight);
    scriptFindBar = new ScriptFindBar(mainTextView, workspace);
    scriptFindBar->setObjectName(u"findBar"_s);
    voiceBar = new VoiceWritingBar(workspace);
    voiceBar->setFixedHeight(VoiceWritingBar::barHeight);
    libraryRule = new HairlineRuleView(workspace);
    outlineRule = new HairlineRuleView(workspace);

    editorHost = new QWidget(workspace);
    editorHost->setObjectName(u"editorHost"_s);
    auto* pages = new QHBoxLayout(editorHost);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    pages->addWidget(mainTextView);
    immersiveCornerLabel = new QLabel(editorHost);
    immersiveCornerLabel->setObjectName(u"immersiveCornerLabel"_s);
    immersiveCornerLabel->setFont(ViewFonts::systemFont(10.5));
    immersiveCornerLabel->hide();
    makeDualPageChrome();

    footer = new QWidget(workspace);
    footer->setObjectName(u"footer"_s);
    footer->setFixedHeight(footerHeight);
    buildFooter(footer);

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
    columns->addLayout(column, 1);
    columns->addWidget(outlineRule);
    columns->addWidget(sceneNavigator);

    editorHost->installEventFilter(this);
    workspace->onWidthChange = [this](int width) { layoutSidePanels(width); };
    layoutSidePanels(workspace->width());
}

void EditorWindow::buildFooter(QWidget* footerView)
{
    location = makeFooterLabel(footerView);
    location->setObjectName(u"footer.location"_s);
    count = makeFooterLabel(footerView);
    count->setObjectName(u"footer.count"_s);
    save = makeFooterLabel(footerView);
    save->setObjectName(u"footer.save"_s);
    // A narrow footer cuts the status short before anything else.
    save->setMinimumWidth(0);
    save->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    docModeButton = makeFooterButton(u"剧本模式"_s, ViewFonts::systemFont(11, QFont::Medium), footerView);
    docModeButton->setObjectName(u"footer.docMode"_s);
    connect(docModeButton, &QPushButton::clicked, this, &EditorWindow::toggleDocumentMode);
    installHoverHint(docModeButton, [window = QPointer(this)]() -> std::optional<HoverHint::Spec> {
        if (!window)
            return std::nullopt;
        if (window->isNoteMode())
            return HoverHint::Spec {u"当前：笔记模式"_s, u"传统纯净写作模式 · 点击可切换为诺维剧本格式"_s, {}, true};
        return HoverHint::Spec {u"当前：剧本模式"_s, u"诺维剧本格式模式 · 点击可切换为传统笔记模式"_s, {}, true};
    });

    voiceHintButton = makeFooterButton(
        voiceFooterButtonTitle(false), ViewFonts::systemFont(11, QFont::Medium), footerView);
    voiceHintButton->setObjectName(u"footer.voiceToggle"_s);
    connect(voiceHintButton, &QPushButton::clicked, this, &EditorWindow::toggleVoiceWriting);
    installHoverHint(voiceHintButton, [window = QPointer(this)]() -> std::optional<HoverHint::Spec> {
        if (!window)
            return std::nullopt;
        return voiceFooterHoverCard(window->isDictationShownOn());
    });

    const QString version = Kestrine::ApplicationInfo::version();
    const QString build = Kestrine::ApplicationInfo::build();
    versionButton = makeFooterButton(
        u"v%1 (Build %2)"_s.arg(version, build), ViewFonts::systemFont(10.5), footerView);
    versionButton->setObjectName(u"footer.versionUpdate"_s);
    versionButton->setAccessibleName(u"版本 v%1 Build %2，点击检查更新"_s.arg(version, build));
    versionButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(versionButton, &QPushButton::clicked, this, &EditorWindow::updateCheckRequested);
    installHoverHint(versionButton, [version, build]() -> std::optional<HoverHint::Spec> {
        return HoverHint::Spec {u"诺维澜笺 v%1 (Build %2)"_s.arg(version, build), u"点击检查在线更新"_s, {}, true};
    });

    auto* row = new QHBoxLayout(footerView);
    row->setContentsMargins(15, 0, 14, 0);
    row->setSpacing(0);
    row->addWidget(location);
    row->addSpacing(15);
    row->addWidget(count);
    row->addSpacing(12);
    row->addWidget(docModeButton);
    row->addSpacing(10);
    row->addStretch(1);
    row->addWidget(voiceHintButton);
    row->addSpacing(14);
    row->addWidget(save);
    row->addSpacing(10);
    row->addWidget(versionButton);
}

void EditorWindow::readStoredFontScale()
{
    bool isNumber = false;
    const double stored = Settings().open()->value(Settings::fontScaleKey).toDouble(&isNumber);
    if (isNumber && stored >= ScriptTextView::smallestFontScale && stored <= ScriptTextView::largestFontScale)
        mainTextView->setFontScale(stored);
}

void EditorWindow::layoutSidePanels(int width)
{
    shownPanels = sidePanelsForWidth(width, wantsLibrary, wantsOutline, preferredPanel);
    libraryPanel->setVisible(shownPanels.showsLibrary);
    libraryRule->setVisible(shownPanels.showsLibrary);
    sceneNavigator->setVisible(shownPanels.showsOutline);
    outlineRule->setVisible(shownPanels.showsOutline);
}

void EditorWindow::refreshAppearance()
{
    for (QLabel* label : {location, count, save})
        setTextColor(label, AdaptivePalette::secondaryInkColor());
    for (QLabel* label : {immersiveCornerLabel, leftLabel, rightLabel})
        setTextColor(label, AdaptivePalette::tertiaryInkColor(), 0.65);
    setTextColor(docModeButton, AdaptivePalette::accentColor());
    setTextColor(versionButton, AdaptivePalette::tertiaryInkColor());
    const Appearance appearance = AppearanceMonitor::shared().appearance();
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, AdaptivePalette::paperColor().resolved(appearance));
    windowPalette.setColor(QPalette::Button, AdaptivePalette::paperColor().resolved(appearance));
    windowPalette.setColor(QPalette::ButtonText, AdaptivePalette::inkColor().resolved(appearance));
    windowPalette.setColor(QPalette::WindowText, AdaptivePalette::inkColor().resolved(appearance));
    windowPalette.setColor(QPalette::Highlight, AdaptivePalette::accentTintColor().resolved(appearance));
    setPalette(windowPalette);
    if (windowToolbar)
        windowToolbar->setPalette(windowPalette);
    updateVoiceButtons();
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editorHost && event->type() == QEvent::Resize)
        placePageLabels();
    return QMainWindow::eventFilter(watched, event);
}

bool EditorWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        windowBecameKey();
    return QMainWindow::event(event);
}

}
