#pragma once

#include "Kestrine/Screenplay/LineRole.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace Norvelia {

class MarkerButton;

// The 40-pixel bar above the script text that teaches the markup and applies it: one button per role the
// author sets by hand, showing its marker and, with room, its name. The button of the caret line's role is
// lit; a press asks the window, through onChoose, to format the caret line with that role. The bar knows
// nothing of the text: the window keeps currentRole equal to the caret line's role.
class FormatMarkerBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 40;

    explicit FormatMarkerBar(QWidget* parent = nullptr);

    std::optional<Kestrine::LineRole> currentRole() const { return role; }
    void setCurrentRole(std::optional<Kestrine::LineRole> newRole);

    // Whether the buttons show names; none before the first layout.
    std::optional<bool> showsNames() const { return namesShown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A button was pressed: format the caret line with its role.
    void onChoose(Kestrine::LineRole role);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void choose(int row);
    void layOutButtons();
    QRectF ruleRect() const;

    QList<MarkerButton*> buttons;
    QList<qreal> expandedWidths;
    QList<qreal> symbolWidths;
    std::optional<bool> namesShown;
    std::optional<Kestrine::LineRole> role;
    qreal ruleInset = 0;
    qreal ruleLength = 0;
};

}
