#pragma once

#include <QWidget>

namespace Norvelia {

// The editor window's central widget: paints the paper and tells the window when its width changed (a
// change of height alone says nothing), which is when the side panels are decided again.
class WritingWorkspaceView : public QWidget {
    Q_OBJECT

public:
    explicit WritingWorkspaceView(QWidget* parent = nullptr);

signals:
    // The width changed.
    void onWidthChange(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A one-pixel rule between two columns of the editor window, in the palette's subtle fill.
class HairlineRuleView : public QWidget {
    Q_OBJECT

public:
    explicit HairlineRuleView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
