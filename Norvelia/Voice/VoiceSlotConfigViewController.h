#pragma once

#include "Kestrine/Voice/VoicePreset.h"

#include <QList>
#include <QStringList>
#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace Norvelia {

class CircularAvatarView;
class VoiceEngineCard;
class WhisperOfflineManager;

// The slot configuration panel that the voice bar's configuration button opens: the speech engine (which
// takes effect at once) and the voice slots of the bar, each row a slot's avatar, key, kind and character
// name. Slots can be added, removed, reset to the built-in set and filled with the script's character
// names. Nothing of the slots is stored until "确认" hands them through onSave as a new preset; every action
// that changes the list first reads the rows back, so typed edits survive it. The panel is as tall as what
// it shows: the engine card grows and shrinks with the engine chosen, and the rows take the room they need,
// so no row hides behind the scroll bar and no gap opens below them until there are more rows than the
// built-in set.
class VoiceSlotConfigViewController : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 448;
    // The rows shown whole before the list scrolls: the built-in set.
    static constexpr int shownRowsLimit = 8;
    // How many of the script's names are offered as chips.
    static constexpr int chipCount = 6;

    // The controls of one row, in the order of the working slots.
    struct RowControls {
        QUuid id;
        CircularAvatarView* avatar;
        QLineEdit* keyField;
        QComboBox* kindPopup;
        QLineEdit* nameField;
        QToolButton* removeButton;
    };

    // `storedSlots` are the stored preset's slots (not resolved for the script); `knownCharacters` the
    // script's character names. The engine card works on `manager`.
    VoiceSlotConfigViewController(QList<Kestrine::VoiceSlot> storedSlots, QStringList knownCharacters,
        WhisperOfflineManager& manager, QWidget* parent = nullptr);

    // The working copy as last read back or rebuilt.
    const QList<Kestrine::VoiceSlot>& workingSlots() const { return voiceSlots; }
    const QList<RowControls>& rowControls() const { return rows; }
    VoiceEngineCard* engineCard() const { return engine; }
    // The quick-fill buttons of the script's names, in order.
    const QList<QAbstractButton*>& characterChips() const { return chips; }

    // The slots as the rows show them now: keys normalised ("Z" for none), names only for character
    // slots, tone and picture kept from the slot of the same row.
    QList<Kestrine::VoiceSlot> collectRows() const;

    // Row actions.
    void kindChanged(int row);
    void avatarClicked(int row);
    void fillCharacter(const QString& name);
    void removeSlot(int row);

    // Buttons.
    void addSlot();
    void resetDefaults();
    void commitAndClose();

signals:
    // "确认": the edited slots as a new preset, to be stored; then the panel asks to be closed.
    void onSave(const Kestrine::VoicePreset& preset);
    void onClose();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeKnownCharactersSection();
    QWidget* makeButtonRow();
    void rebuildRows();
    // Sizes the rows' area and the panel to their content.
    void fitToContent();

    QList<Kestrine::VoiceSlot> voiceSlots;
    const QStringList knownCharacters;
    VoiceEngineCard* engine = nullptr;
    QScrollArea* rowsScroll = nullptr;
    QWidget* rowsView = nullptr;
    QVBoxLayout* rowsStack = nullptr;
    QList<RowControls> rows;
    QList<QAbstractButton*> chips;
};

}
