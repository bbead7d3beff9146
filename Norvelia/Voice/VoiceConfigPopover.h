#pragma once

#include "Kestrine/Voice/VoicePreset.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

namespace Norvelia {

class VoiceSlotConfigViewController;
class WhisperOfflineManager;

// The floating window that shows the slot configuration next to the voice bar's configuration button. It
// is a frameless tool window of the editor window, not a popup: a popup would close as soon as the image
// file dialog opens from it. It closes itself, like a popover, on a click anywhere else in the program
// (a click in a window it opened, such as the file dialog or a list of choices, counts as inside; a click on
// the anchor is left to the anchor, which toggles the panel), on Escape and on "确认". It deletes itself
// when closed.
class VoiceConfigPopover : public QDialog {
    Q_OBJECT

public:
    // Opens the panel above `anchor` (below when there is no room) with the stored slots and the script's
    // character names, its engine card on `manager`; "确认" hands the edited preset out through the panel's
    // onSave, then closes the panel.
    static VoiceConfigPopover* present(QWidget* anchor, const QList<Kestrine::VoiceSlot>& storedSlots,
        const QStringList& knownCharacters, WhisperOfflineManager& manager);

    VoiceSlotConfigViewController* content() const { return panel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit VoiceConfigPopover(QWidget* anchor);
    void placeNextToAnchor();
    bool isInside(QWidget* widget) const;

    QPointer<QWidget> anchor;
    VoiceSlotConfigViewController* panel = nullptr;
};

}
