#pragma once

#include <QListView>

namespace Norvelia {

class NavigationDelegate;

// The navigator's list. It tells a selection that a mouse press makes from one the keyboard makes (a click
// jumps through `clicked` alone, so one click jumps once), and it takes presses on a row's next button for
// itself, so that button jumps without selecting the row. A double click counts as two clicks.
class NavigationListView : public QListView {
    Q_OBJECT

public:
    explicit NavigationListView(QWidget* parent = nullptr);

    // True while a mouse press or release is being handled.
    bool isHandlingMouse() const { return handlingMouse; }

signals:
    void nextButtonClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int nextButtonRowAt(const QPoint& position) const;

    NavigationDelegate* const delegate;
    bool handlingMouse = false;
    int pressedNextButtonRow = -1;
};

}
