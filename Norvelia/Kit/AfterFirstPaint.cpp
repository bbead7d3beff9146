#include "Norvelia/Kit/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace Norvelia {

namespace {

class FirstPaintWatch : public QObject {
public:
    // A child of the context, so it goes with the context when nothing has been painted by then.
    FirstPaintWatch(QObject& context, std::function<void()> work)
        : QObject(&context)
        , work(std::move(work))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !isSeen) {
            isSeen = true;
            // The paint in progress and the rest of its frame come first.
            QTimer::singleShot(0, this, [this] {
                work();
                deleteLater();
            });
        }
        return false;
    }

private:
    const std::function<void()> work;
    bool isSeen = false;
};

}

void runAfterFirstPaint(QObject& context, std::function<void()> work)
{
    new FirstPaintWatch(context, std::move(work));
}

}
