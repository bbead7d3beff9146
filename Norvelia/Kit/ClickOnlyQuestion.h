#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;

namespace Norvelia {

// A question the author did not start (a save in the background, a timer, another window), shown inside a
// window over the top of its content rather than as a window of its own. It never takes the keyboard: it
// takes no focus, has no default answer and answers no key, so the author goes on typing where they were,
// in whichever window that is. Only a click on one of its buttons answers it. Once answered or withdrawn it
// closes and deletes itself.
class ClickOnlyQuestion : public QFrame {
    Q_OBJECT

public:
    // Shown at once over `window`, which owns it.
    ClickOnlyQuestion(QWidget& window, const QString& text, const QString& detail, const QStringList& answers);

    void setDetail(const QString& detail);
    // Closes it without an answer.
    void withdraw();

signals:
    // The index of the answer the author clicked.
    void answered(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOverWindow();

    QLabel* detailLabel;
};

}
