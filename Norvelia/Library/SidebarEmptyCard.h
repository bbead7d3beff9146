#pragma once

#include "Norvelia/Library/SidebarLook.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace Norvelia {

// The card the library sidebar shows while it has no folder: a symbol, the buttons for a new screenplay,
// a new note and adding a folder, and a line saying what the sidebar is for, inside a dashed rounded
// border.
class SidebarEmptyCard : public QWidget {
    Q_OBJECT

public:
    explicit SidebarEmptyCard(QWidget* parent = nullptr);

    QPushButton* newScreenplayButton() const { return newScreenplay; }
    QPushButton* newNoteButton() const { return newNote; }
    QPushButton* addFolderButton() const { return addFolder; }

    void setLook(const SidebarLook& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* const icon;
    QPushButton* const newScreenplay;
    QPushButton* const newNote;
    QPushButton* const addFolder;
    QLabel* const caption;
    SidebarLook look = SidebarLook::of(Appearance::dark);
};

}
