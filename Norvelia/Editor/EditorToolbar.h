#pragma once

#include "Norvelia/Editor/ExportFormat.h"

#include <QToolBar>

class QAction;
class QButtonGroup;
class QToolButton;

namespace Norvelia {

// The editor window's toolbar: library toggle, a flexible space, the voice writing button, the writing /
// code switch, the export menu, the update check and the navigator toggle, in this order and not
// customisable. It only reports what the author chose; the window decides. Main thread only.
class EditorToolbar : public QToolBar {
    Q_OBJECT

public:
    explicit EditorToolbar(QWidget* parent = nullptr);

    // The segment the writing / code switch shows.
    bool isCodeChosen() const;
    void showPresentation(bool isSourceMode);
    // The voice button has no place in note mode.
    void setVoiceButtonShown(bool isShown);
    // The voice button lit, with a filled microphone, while voice writing shows as on.
    void showDictation(bool isShownOn);

signals:
    void libraryToggleRequested();
    void voiceWritingToggleRequested();
    // A segment of the writing / code switch was clicked.
    void presentationChosen();
    void exportRequested(ExportFormat format);
    void updateCheckRequested();
    void outlineToggleRequested();

protected:
    // The voice button's symbol is drawn in the appearance of the palette.
    void changeEvent(QEvent* event) override;

private:
    QToolButton* voiceToolbarButton = nullptr;
    // The toolbar's place of the voice button.
    QAction* voiceToolbarItem = nullptr;
    QButtonGroup* modeControl = nullptr;
};

}
