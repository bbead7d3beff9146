#pragma once

#include <QAbstractButton>
#include <QFont>

namespace Norvelia {

// One button of the format marker bar: its marker, followed by the role's name when the bar has room, in
// two fonts and colours. It is on while its role is the caret line's; a press never turns it on or off by
// itself, the bar decides. It never takes the keyboard focus from the text.
class MarkerButton : public QAbstractButton {
public:
    MarkerButton(QString marker, QString name, QWidget* parent = nullptr);

    static QFont symbolFont();
    static QFont nameFont();
    static QFont activeNameFont();

    // The width with marker and name, and with the marker alone.
    qreal expandedWidth() const;
    qreal symbolWidth() const;

    bool showsName() const { return isShowingName; }
    void setShowsName(bool showsName);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const QString marker;
    const QString name;
    bool isShowingName = false;
};

}
