#include "Editor/EditorWindow.h"

#include "Document/ManuscriptDocument.h"
#include "Editor/EditorWorkspaceViews.h"
#include "Editor/FormatMarkerBar.h"
#include "View/ScriptTextView.h"

#include <QButtonGroup>
#include <QPushButton>

using namespace Qt::StringLiterals;

// The window's presentation switches: the side panels, the writing / code view and the script / note mode.

namespace Norvelia {

void EditorWindow::toggleLibrary()
{
    wantsLibrary = !wantsLibrary;
    if (wantsLibrary)
        preferredPanel = EditorPanel::library;
    layoutSidePanels(workspace->width());
}

void EditorWindow::toggleSidebar()
{
    wantsOutline = !wantsOutline;
    if (wantsOutline)
        preferredPanel = EditorPanel::outline;
    layoutSidePanels(workspace->width());
}

void EditorWindow::setSourceMode(bool isSource)
{
    if (auto* segment = modeControl->button(isSource ? 1 : 0))
        segment->setChecked(true);
    if (sourceMode == isSource)
        return;
    sourceMode = isSource;
    mainTextView->applyStyledIndex(currentIndex, sourceMode, isNoteMode(), true);
}

void EditorWindow::toggleDocumentMode()
{
    if (!document)
        return;
    document->setDocumentMode(isNoteMode() ? DocumentMode::screenplay : DocumentMode::note);
    applyDocumentModeChrome();
    mainTextView->applyStyledIndex(currentIndex, sourceMode, isNoteMode(), true);
    updateCornerLabel();
}

void EditorWindow::applyDocumentModeChrome()
{
    const bool isNote = isNoteMode();
    docModeButton->setText(isNote ? u"笔记模式"_s : u"剧本模式"_s);
    formatMarkerBar->setVisible(!isNote);
}

}
