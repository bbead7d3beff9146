/*
 * Lays out a read-only text above a row of two buttons and paints the paper colour behind them.
 * The window does not open the channel itself: a click only emits officialChannelRequested, and
 * whoever made the window acts on it.
 */
#include "Norvelia/App/LegalNoticeWindow.h"

#include "Kestrine/Texts/LegalCompliance.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AdaptivePaletteRoles.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

LegalNoticeWindow::LegalNoticeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"legalNoticeWindow"_s);
    setWindowTitle(u"版权与开源许可"_s);
    resize(580, 520);

    notice = new QPlainTextEdit(this);
    notice->setReadOnly(true);
    notice->setFrameShape(QFrame::NoFrame);
    notice->setFont(ViewFonts::systemFont(13));
    notice->setPlainText(LegalCompliance::fullNotice());
    // The same 20 pixels as the side margins of the button row, so text and buttons line up while
    // the text field itself reaches the window's edges.
    notice->document()->setDocumentMargin(20);
    followAdaptiveColors(
        *notice, {{QPalette::Base, &AdaptivePalette::paperColor()}, {QPalette::Text, &AdaptivePalette::inkColor()}});

    channel = new QPushButton(
        u"打开官方发布频道（"_s + LegalCompliance::officialChannelURL().toString() + u"）"_s, this);
    channel->setAutoDefault(false);
    connect(channel, &QPushButton::clicked, this, &LegalNoticeWindow::officialChannelRequested);
    auto* close = new QPushButton(u"关闭"_s, this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 14);
    buttons->addWidget(channel);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The stretch gives the notice all the spare height; the button row keeps its own.
    layout->addWidget(notice, 1);
    layout->addLayout(buttons);
}

void LegalNoticeWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The layout leaves a gap and margins around the buttons that no child covers. Filling them
    // with the notice's paper colour, looked up in the palette at each paint, makes the window
    // look like one sheet.
    painter.fillRect(rect(), AdaptivePalette::paperColor().in(palette()));
}

}
