#pragma once

// Shared pieces of the tests of the script view's layout: idle steps the test runs itself, and where the
// laid-out text stands, to hold against the same text laid out again from nothing.

#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptTextView.h"
#include "ManualClock.h"

#include <QList>
#include <QTextBlock>

#include <functional>

namespace ScriptDocumentLayoutTestSupport {

using Norvelia::ScriptDocumentLayout;
using Norvelia::ScriptTextView;

inline ScriptDocumentLayout& layoutOf(const ScriptTextView& view)
{
    return *qobject_cast<ScriptDocumentLayout*>(view.document()->documentLayout());
}

// The layout's idle steps, run only when the test runs them and timed on `clock`: by default one that stands
// still, so that a step ends where its length of text ends it.
class DrivenIdle {
public:
    void install(ScriptDocumentLayout& layout)
    {
        layout.setIdleScheduler([this](std::function<void()> step) { steps.append(std::move(step)); }, clock);
    }
    void setClock(std::chrono::nanoseconds step) { clock.setStepPerRead(step); }
    bool hasStep() const { return !steps.isEmpty(); }
    void runOne() { steps.takeFirst()(); }
    void runAll()
    {
        while (hasStep())
            runOne();
    }

private:
    QList<std::function<void()>> steps;
    ManualClock clock;
};

// Where every block stands and which position a grid of points over the whole text hits.
struct LaidOutText {
    QList<QRectF> blocks;
    QList<int> hits;
    friend bool operator==(const LaidOutText&, const LaidOutText&) = default;
};

inline LaidOutText laidOutText(const ScriptDocumentLayout& layout)
{
    LaidOutText text;
    for (QTextBlock block = layout.document()->firstBlock(); block.isValid(); block = block.next()) {
        text.blocks << layout.blockBoundingRect(block)
                    << QRectF(0, layout.blockTop(block), 1, layout.blockHeight(block));
    }
    for (qreal y = -20; y < layout.documentSize().height() + 20; y += 5) {
        for (qreal x : {0.0, 150.0, 333.0, 520.0, 880.0})
            text.hits << layout.hitTest(QPointF(x, y), Qt::FuzzyHit);
    }
    return text;
}

// The text laid out again from nothing: a change of width makes every block wait.
inline LaidOutText fullRelayout(ScriptDocumentLayout& layout)
{
    QTextDocument* document = layout.document();
    const QSizeF page = document->pageSize();
    document->setPageSize(QSizeF(page.width() + 1, page.height()));
    document->setPageSize(page);
    layout.layOutEverything();
    return laidOutText(layout);
}

}
