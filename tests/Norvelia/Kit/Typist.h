#pragma once

// The author typing on, for the tests of questions that must not take the keyboard.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <array>

namespace KitTestSupport {

// The author at the keyboard: every few milliseconds a key (Return, Space or a letter) goes to the widget
// that has the keyboard focus, whichever window that is in. Notes the keys that went elsewhere than `into`,
// or nowhere.
class Typist {
public:
    explicit Typist(QWidget& into)
    {
        timer.callOnTimeout([this, &into] {
            static constexpr std::array<Qt::Key, 3> keys = {Qt::Key_Return, Qt::Key_Space, Qt::Key_A};
            const Qt::Key key = keys[typed % keys.size()];
            ++typed;
            letters += key == Qt::Key_A ? 1 : 0;
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
            astray += target == &into ? 0 : 1;
            if (target)
                QTest::keyClick(target, key);
        });
        timer.start(20);
    }

    int typed = 0;
    int letters = 0;
    int astray = 0;

private:
    QTimer timer;
};

}
