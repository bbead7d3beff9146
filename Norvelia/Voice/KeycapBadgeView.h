#pragma once

#include <QString>
#include <QWidget>

namespace Norvelia {

// The little key cap on a slot tile's avatar that names the key switching to the slot during voice
// writing; filled with the accent colour while its slot is the active one.
class KeycapBadgeView : public QWidget {
public:
    KeycapBadgeView(QString key, QWidget* parent = nullptr);

    const QString& key() const { return keyText; }
    bool isActive() const { return active; }
    void setActive(bool isActive);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString keyText;
    bool active = false;
};

}
