/*
 * Builds the slot panel and edits a working list of voice slots through one row of controls per
 * slot. The list and the rows run in parallel by index: rebuildRows turns the list into rows, and
 * collectRows turns the rows back into a list. Adding, removing and changing a picture therefore
 * read back, alter the list and rebuild, in that order. Changing a kind or filling in a name
 * touches only the controls and reaches the list at the next read back. Confirming emits the
 * collected slots, and fitToContent keeps the panel's height in step with its parts.
 */
#include "Norvelia/Voice/VoiceSlotConfigViewController.h"

#include "Norvelia/Kit/AdaptivePaletteRoles.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Platform/SpeechRecognizer.h"
#include "Norvelia/Voice/AvatarImagePicker.h"
#include "Norvelia/Voice/CircularAvatarView.h"
#include "Norvelia/Voice/SlotFallbackIndex.h"
#include "Norvelia/Voice/VoiceEngineCard.h"
#include "Norvelia/Voice/VoicePanelPalette.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The keys a new slot takes, the first one free; "N" when all are in use.
constexpr std::array<char16_t, 12> newSlotKeys = {u'1', u'2', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'Z', u'X'};

QLabel* makeLabel(const QString& text, qreal size, QFont::Weight weight, const AdaptiveColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Names and other text are shown literally; Qt's automatic format could take them for rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(ViewFonts::systemFont(size, weight));
    followAdaptiveColor(*label, QPalette::WindowText, color);
    return label;
}

QPushButton* makeButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(ViewFonts::systemFont(11.5));
    // In a dialog, a focused push button with autoDefault on would take the Enter key from the
    // confirm button.
    button->setAutoDefault(false);
    return button;
}

// Button titles mark mnemonics with "&"; a name is shown as written.
QString buttonTitle(const QString& text)
{
    return QString(text).replace(u'&', u"&&"_s);
}

void applyNamePlaceholder(QLineEdit* nameField, bool isCharacter, const QString& characterPlaceholder,
    const QString& otherPlaceholder)
{
    // A disabled field shows the other placeholder, because only character slots carry a name.
    nameField->setEnabled(isCharacter);
    nameField->setPlaceholderText(isCharacter ? characterPlaceholder : otherPlaceholder);
}

// Clamping makes each index valid: -1, which a combo box reports for no selection, gives the first
// kind, and one past the end gives the last.
VoiceSlotKind kindAtIndex(int index)
{
    return allVoiceSlotKinds[size_t(std::clamp(index, 0, int(allVoiceSlotKinds.size()) - 1))];
}

int indexOfKind(VoiceSlotKind kind)
{
    return int(std::find(allVoiceSlotKinds.begin(), allVoiceSlotKinds.end(), kind) - allVoiceSlotKinds.begin());
}

}

// The manager is only passed on to the engine card, which holds it by reference, so it must
// outlive this panel.
VoiceSlotConfigViewController::VoiceSlotConfigViewController(QList<VoiceSlot> storedSlots, QStringList knownCharacters,
    WhisperOfflineManager& manager, QWidget* parent)
    : QWidget(parent)
    , voiceSlots(std::move(storedSlots))
    , knownCharacters(std::move(knownCharacters))
{
    setObjectName(u"voiceSlotConfig"_s);
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(10);
    main->addWidget(makeLabel(u"语音引擎与角色槽位"_s, 14, QFont::DemiBold, AdaptivePalette::inkColor(), this));
    // The layout's own spacing of 10 still applies between the two labels, so a spacer of 4 - 10 =
    // -6 brings the gap down to 4.
    main->addSpacing(4 - main->spacing());
    QLabel* hint = makeLabel(u"点头像可直接换照片；语音中按 1 场景、2 动作、A–F 切角色。"_s, 11.5, QFont::Normal,
        AdaptivePalette::secondaryInkColor(), this);
    hint->setWordWrap(true);
    main->addWidget(hint);

    engine = new VoiceEngineCard(manager, systemSpeechRecognizer(QLocale()), this);
    main->addWidget(engine);

    main->addWidget(makeLabel(u"底部快捷槽位"_s, 11.5, QFont::DemiBold, AdaptivePalette::secondaryInkColor(), this));
    main->addSpacing(6 - main->spacing());

    rowsScroll = new QScrollArea(this);
    rowsScroll->setObjectName(u"voice.rows"_s);
    rowsScroll->setFrameShape(QFrame::NoFrame);
    rowsScroll->setWidgetResizable(true);
    rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsScroll->viewport()->setAutoFillBackground(false);
    rowsView = new QWidget(rowsScroll);
    rowsView->setAutoFillBackground(false);
    auto* document = new QVBoxLayout(rowsView);
    document->setContentsMargins(2, 4, 2, 4);
    document->setSpacing(0);
    rowsStack = new QVBoxLayout;
    rowsStack->setSpacing(6);
    document->addLayout(rowsStack);
    // Takes up spare height, so that a few rows stay together at the top.
    document->addStretch();
    rowsScroll->setWidget(rowsView);
    main->addWidget(rowsScroll);

    if (QWidget* section = makeKnownCharactersSection())
        main->addWidget(section);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedHeight(1);
    followAdaptiveColor(*separator, QPalette::WindowText, AdaptivePalette::hairlineColor());
    main->addWidget(separator);
    main->addSpacing(8 - main->spacing());
    main->addWidget(makeButtonRow());

    applyVoicePanelPalette(*this);
    // Comes last because it ends in fitToContent, which measures the complete layout.
    rebuildRows();
}

// Returns null when the script has no names, and the constructor then adds no section. Otherwise
// at most chipCount names become chips: of 9 names, the first 6.
QWidget* VoiceSlotConfigViewController::makeKnownCharactersSection()
{
    if (knownCharacters.isEmpty())
        return nullptr;
    auto* section = new QWidget(this);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(makeLabel(u"本稿人物（点击快速填入空角色槽）："_s, 10.5, QFont::Normal,
        AdaptivePalette::secondaryInkColor(), section));
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(5);
    for (const QString& name : knownCharacters.mid(0, chipCount)) {
        auto* chip = new QToolButton(section);
        chip->setText(buttonTitle(name));
        chip->setFont(ViewFonts::systemFont(11));
        // Clicking a chip leaves the focus in the field being edited.
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setCursor(Qt::PointingHandCursor);
        // The name is captured by value, since the loop's reference ends with the loop.
        connect(chip, &QToolButton::clicked, this, [this, name] { fillCharacter(name); });
        chipRow->addWidget(chip);
        chips.append(chip);
    }
    chipRow->addStretch();
    stack->addLayout(chipRow);
    return section;
}

QWidget* VoiceSlotConfigViewController::makeButtonRow()
{
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    QPushButton* add = makeButton(u"+ 添加槽位"_s, row);
    add->setObjectName(u"voice.addSlot"_s);
    connect(add, &QPushButton::clicked, this, [this] { addSlot(); });
    QPushButton* reset = makeButton(u"恢复默认"_s, row);
    reset->setObjectName(u"voice.resetSlots"_s);
    connect(reset, &QPushButton::clicked, this, [this] { resetDefaults(); });
    QPushButton* confirm = makeButton(u"确认"_s, row);
    confirm->setObjectName(u"voice.confirm"_s);
    // In a dialog this is the button that Enter presses.
    confirm->setDefault(true);
    followAdaptiveColor(*confirm, QPalette::Button, AdaptivePalette::accentColor());
    followAdaptiveColor(*confirm, QPalette::ButtonText, AdaptivePalette::paperColor());
    connect(confirm, &QPushButton::clicked, this, [this] { commitAndClose(); });
    buttons->addWidget(add);
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(confirm);
    return row;
}

// Throws away all row controls and makes new ones from voiceSlots. Text typed since the last
// collectRows is lost, so callers that want to keep it must read the rows back first.
void VoiceSlotConfigViewController::rebuildRows()
{
    // A row may go while one of its own buttons is still sending its click, so it is deleted later.
    for (const RowControls& row : std::as_const(rows)) {
        // RowControls keeps no pointer to the row widget itself, so it is found as the avatar's
        // parent.
        QWidget* rowView = row.avatar->parentWidget();
        rowsStack->removeWidget(rowView);
        // Hidden at once, since the old row remains a child of rowsView until its deferred
        // deletion and would show among the new rows.
        rowView->hide();
        rowView->deleteLater();
    }
    rows.clear();

    const QList<qint64> fallbackIndices = slotFallbackIndices(voiceSlots);
    for (int index = 0; index < int(voiceSlots.size()); ++index) {
        const VoiceSlot& slot = voiceSlots[index];
        auto* rowView = new QWidget(rowsView);
        auto* line = new QHBoxLayout(rowView);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);

        auto* avatar = new CircularAvatarView(slot, fallbackIndices[index], 26, rowView);
        // The object name carries the row index, which eventFilter parses to learn whose avatar
        // was clicked.
        avatar->setObjectName(QString::number(index));
        avatar->setCursor(Qt::PointingHandCursor);
        avatar->installEventFilter(this);
        installHoverHint(avatar, [] {
            return std::optional(HoverHint::Spec {u"更换头像"_s, u"点击上传本地图片作为此槽位头像"_s, {}, true});
        });

        auto* keyField = new QLineEdit(slot.key(), rowView);
        keyField->setFont(ViewFonts::monospacedFont(12, QFont::DemiBold));
        keyField->setAlignment(Qt::AlignCenter);
        keyField->setFixedWidth(28);

        auto* kindPopup = new QComboBox(rowView);
        kindPopup->setFont(ViewFonts::systemFont(11.5));
        for (const VoiceSlotKind kind : allVoiceSlotKinds)
            kindPopup->addItem(voiceSlotKindTitle(kind));
        kindPopup->setCurrentIndex(indexOfKind(slot.kind()));
        kindPopup->setFixedWidth(98);

        const bool isCharacter = slot.kind() == VoiceSlotKind::character;
        auto* nameField = new QLineEdit(slot.characterName(), rowView);
        nameField->setFont(ViewFonts::systemFont(11.5));
        // Narrower than the room left, so that the scroll bar never covers the remove button.
        nameField->setFixedWidth(180);
        applyNamePlaceholder(nameField, isCharacter, u"输入角色名（留空自动匹配）"_s, u"—"_s);

        auto* removeButton = new QToolButton(rowView);
        removeButton->setText(u"×"_s);
        removeButton->setAutoRaise(true);
        removeButton->setFocusPolicy(Qt::NoFocus);
        // The last slot cannot be removed; removeSlot checks the same rule again.
        removeButton->setEnabled(voiceSlots.size() > 1);
        followAdaptiveColor(*removeButton, QPalette::ButtonText, AdaptivePalette::tertiaryInkColor());

        // Connected after the initial selection, so building a row does not count as a change of
        // kind. The captured index stays right because every addition or removal rebuilds all
        // rows.
        connect(kindPopup, &QComboBox::currentIndexChanged, this, [this, index] { kindChanged(index); });
        connect(removeButton, &QToolButton::clicked, this, [this, index] { removeSlot(index); });

        line->addWidget(avatar, 0, Qt::AlignVCenter);
        line->addWidget(keyField, 0, Qt::AlignVCenter);
        line->addWidget(kindPopup, 0, Qt::AlignVCenter);
        line->addWidget(nameField, 0, Qt::AlignVCenter);
        line->addWidget(removeButton, 0, Qt::AlignVCenter);
        line->addStretch();
        rowsStack->addWidget(rowView);
        rowView->show();
        // Appended in list order, which keeps rows[i] and voiceSlots[i] about the same slot; the
        // id goes along so that a read back yields the same slot identity.
        rows.append({slot.id(), avatar, keyField, kindPopup, nameField, removeButton});
    }
    fitToContent();
}

// Adds up the margins, the heights of the first shownRowsLimit rows and the gaps between them.
// Three rows 30 high need 4 + 4 + 3 * 30 + 2 * 6 = 110. Rows beyond the limit add nothing and are
// reached by scrolling.
void VoiceSlotConfigViewController::fitToContent()
{
    const QMargins insets = rowsView->layout()->contentsMargins();
    int rowsHeight = insets.top() + insets.bottom();
    for (qsizetype index = 0; index < std::min<qsizetype>(rows.size(), shownRowsLimit); ++index)
        rowsHeight += rows[index].avatar->parentWidget()->sizeHint().height() + (index > 0 ? rowsStack->spacing() : 0);
    rowsScroll->setFixedHeight(rowsHeight);
    QLayout* main = layout();
    // Wrapped labels make the height depend on the width, so it is asked for at the fixed panel
    // width. The rows' area must have its height by then, as it is part of this total.
    setFixedHeight(main->hasHeightForWidth() ? main->totalHeightForWidth(panelWidth) : main->totalSizeHint().height());
}

QList<VoiceSlot> VoiceSlotConfigViewController::collectRows() const
{
    QList<VoiceSlot> collected;
    collected.reserve(rows.size());
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const RowControls& row = rows[index];
        // The row has no control for tone and picture, so both come from the list. A row without a
        // matching slot gets neither.
        const VoiceSlot* old = index < voiceSlots.size() ? &voiceSlots[index] : nullptr;
        QString key = VoiceSlot::normalizeKey(row.keyField->text());
        if (key.isEmpty())
            key = u"Z"_s;
        const VoiceSlotKind kind = kindAtIndex(row.kindPopup->currentIndex());
        // Dropped for other kinds, whatever the field still holds.
        const QString name = kind == VoiceSlotKind::character ? row.nameField->text() : QString();
        collected.append(VoiceSlot(row.id, key, kind, name, old ? old->avatarToneIndex() : std::nullopt,
            old ? old->avatarImageData() : std::nullopt));
    }
    return collected;
}

// Adjusts the row's name field to the newly chosen kind. Leaving the character kind clears the
// name, so switching back finds an empty field.
void VoiceSlotConfigViewController::kindChanged(int row)
{
    if (row < 0 || row >= rows.size())
        return;
    const int selected = rows[row].kindPopup->currentIndex();
    if (selected < 0 || selected >= int(allVoiceSlotKinds.size()))
        return;
    const bool isCharacter = allVoiceSlotKinds[size_t(selected)] == VoiceSlotKind::character;
    QLineEdit* nameField = rows[row].nameField;
    applyNamePlaceholder(nameField, isCharacter, u"留空自动匹配人物"_s, u"无需填写"_s);
    if (!isCharacter)
        nameField->clear();
}

// Reads the rows back before opening the picker, because the callback rebuilds them from
// voiceSlots and would otherwise undo typed edits.
void VoiceSlotConfigViewController::avatarClicked(int row)
{
    voiceSlots = collectRows();
    if (row < 0 || row >= voiceSlots.size())
        return;
    // The callback may run after the panel is gone, which the QPointer detects, or after the list
    // has become shorter, hence the second check of the row.
    presentAvatarImagePicker(window(), [panel = QPointer(this), row](const QByteArray& imageData) {
        if (!panel || row >= panel->voiceSlots.size())
            return;
        const VoiceSlot& slot = panel->voiceSlots[row];
        // The slot is replaced by one with the same id, key, kind, name and tone, so only the
        // picture differs.
        panel->voiceSlots[row] = VoiceSlot(slot.id(), slot.key(), slot.kind(), slot.characterName(),
            slot.avatarToneIndex(), imageData);
        panel->rebuildRows();
    });
}

// Puts the name in the first character row whose field is blank; when none is blank, it replaces
// the name in the first character row. With rows scene, character "A" and character "", the third
// row is filled; a second call then overwrites "A". Without a character row nothing happens.
void VoiceSlotConfigViewController::fillCharacter(const QString& name)
{
    const RowControls* firstCharacter = nullptr;
    for (const RowControls& row : std::as_const(rows)) {
        if (kindAtIndex(row.kindPopup->currentIndex()) != VoiceSlotKind::character)
            continue;
        if (row.nameField->text().trimmed().isEmpty()) {
            row.nameField->setText(name);
            return;
        }
        if (!firstCharacter)
            firstCharacter = &row;
    }
    if (firstCharacter)
        firstCharacter->nameField->setText(name);
}

// The read back comes first, so the other rows keep their typed edits through the rebuild. It
// keeps the row order, so the index still names the clicked row.
void VoiceSlotConfigViewController::removeSlot(int row)
{
    voiceSlots = collectRows();
    if (voiceSlots.size() <= 1 || row < 0 || row >= voiceSlots.size())
        return;
    voiceSlots.removeAt(row);
    rebuildRows();
}

// Appends a character slot with the first free key and no name. With 1, 2, A and B taken, the new
// slot gets C. Keys are compared after the read back, so one just typed into a row counts as
// taken.
void VoiceSlotConfigViewController::addSlot()
{
    voiceSlots = collectRows();
    QString key = u"N"_s;
    for (const char16_t candidate : newSlotKeys) {
        const QString text(QChar {candidate});
        if (std::none_of(voiceSlots.begin(), voiceSlots.end(), [&](const VoiceSlot& slot) { return slot.key() == text; })) {
            key = text;
            break;
        }
    }
    // Tones are handed out in turn: with as many slots as there are tones, the remainder is 0 and
    // the first tone comes round again.
    const qint64 toneIndex = voiceSlots.size() % qint64(allAvatarTones.size());
    voiceSlots.append(VoiceSlot(QUuid::createUuid(), key, VoiceSlotKind::character, QString(), toneIndex));
    rebuildRows();
}

// Skips the read back on purpose, as the edits are to be discarded. The stored preset is
// unaffected until the panel is confirmed.
void VoiceSlotConfigViewController::resetDefaults()
{
    voiceSlots = VoicePreset::defaultPreset().voiceSlots;
    rebuildRows();
}

void VoiceSlotConfigViewController::commitAndClose()
{
    // Text still being composed in an input method belongs to the field it is typed in.
    QGuiApplication::inputMethod()->commit();
    // Collected after the input method's commit, so composed text is included, and emitted before
    // onClose, so a directly connected receiver has the preset before the panel is told to close.
    emit onSave(VoicePreset {collectRows()});
    emit onClose();
}

// Setting a height that is already in force causes no new layout, so measuring again on each
// request comes to rest. The base class still handles the event.
bool VoiceSlotConfigViewController::event(QEvent* event)
{
    // A part of the panel changed its size (the engine card shows or hides its Whisper line, or its status
    // takes more lines or fewer).
    if (event->type() == QEvent::LayoutRequest)
        fitToContent();
    return QWidget::event(event);
}

// Makes the avatars clickable by watching for the left button's release. The event is consumed for
// an avatar, and everything else goes on to the base class.
bool VoiceSlotConfigViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (auto* avatar = dynamic_cast<CircularAvatarView*>(watched)) {
            bool isNumber = false;
            const int row = avatar->objectName().toInt(&isNumber);
            if (isNumber)
                avatarClicked(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}
