#pragma once

#include "Norvelia/Kit/Appearance.h"
#include "Norvelia/Kit/HoverHint.h"

#include <QFont>
#include <QTextLayout>
#include <QWidget>

#include <memory>

namespace Norvelia {

// The face of the hover card: the title (cut short at its end when it does not fit), the shortcut in a key
// cap right of it, and below them the whole explanation, wrapped; a rounded card in the palette's colours.
// It lays itself out and paints itself, so showing another card only refills it.
class HoverHintCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int largestWidth = 260;

    HoverHintCard();

    // Takes the texts of `spec` and the colours of `appearance` and resizes itself to fit.
    void fill(const HoverHint::Spec& spec, Appearance appearance);

    // The size of the key cap for the current shortcut (empty when there is none).
    QSize keycapSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layOutDetail(qreal width);

    HoverHint::Spec shown;
    Appearance appearance = Appearance::light;
    QFont titleFont;
    QFont keycapFont;
    QFont detailFont;
    QString titleText;
    QSize titleSize;
    QSize detailSize;
    std::unique_ptr<QTextLayout> detailLayout;
};

}
