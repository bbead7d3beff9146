/*
 * Builds the question as a child frame of the window, with a bold title, the detail and a row of
 * buttons, and sets its geometry by hand. It filters the window's events so that it can place
 * itself again when the window is resized or laid out anew. A click closes the frame and then
 * reports the answer's index; withdraw() closes it without a report.
 */
#include "Norvelia/Kit/ClickOnlyQuestion.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Norvelia {

namespace {

constexpr int margin = 12;
constexpr int largestWidth = 520;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

}

ClickOnlyQuestion::ClickOnlyQuestion(
    QWidget& window, const QString& text, const QString& detail, const QStringList& answers)
    : QFrame(&window)
    , detailLabel(plainLabel(detail, this))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    QLabel* title = plainLabel(text, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(detailLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int index = 0; index < answers.size(); ++index) {
        auto* button = new QPushButton(answers[index], this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, index] {
            // With WA_DeleteOnClose, close() only schedules the deletion, so the signal can still
            // be emitted, and its receivers find the question already hidden.
            close();
            emit answered(index);
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    window.installEventFilter(this);
    placeOverWindow();
    raise();
    show();
}

void ClickOnlyQuestion::setDetail(const QString& detail)
{
    detailLabel->setText(detail);
    // The new text may wrap to a different number of lines and need another height.
    placeOverWindow();
}

void ClickOnlyQuestion::withdraw()
{
    close();
}

bool ClickOnlyQuestion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeOverWindow();
    return QFrame::eventFilter(watched, event);
}

// Over the top of the window's content, below its menu bar, centred.
void ClickOnlyQuestion::placeOverWindow()
{
    const auto* window = parentWidget();
    QRect area = window->rect();
    // The central widget's geometry is in the main window's coordinates, which are also the
    // frame's, so it needs no mapping.
    if (const auto* mainWindow = qobject_cast<const QMainWindow*>(window); mainWindow && mainWindow->centralWidget())
        area = mainWindow->centralWidget()->geometry();
    // An area 800 wide gives 520, one 300 wide gives 276. The minimum hint wins over both, so in a
    // very narrow window the frame can be wider than the area.
    const int width = std::max(std::min(largestWidth, area.width() - 2 * margin), minimumSizeHint().width());
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry(area.left() + (area.width() - width) / 2, area.top() + margin, width, height);
}

}
