#pragma once

#include <QLabel>

namespace Norvelia {

// A one-line label that, given less room than its text needs, shows the text's beginning and ends it with
// "…" rather than letting the text run out of its edges: what a line says first (the trouble in a status)
// stays readable, and no character is cut in half. text() stays the whole text. It asks for the whole
// text's width and makes do with the ellipsis alone.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as the label shows it at its current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
