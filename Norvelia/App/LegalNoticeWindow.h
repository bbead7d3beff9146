#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace Norvelia {

// The window of the legal, privacy and licence notice, with a button to the makers' channel
// (officialChannelRequested). The application makes it once and shows the same window again on each
// request; closing only hides it.
class LegalNoticeWindow : public QWidget {
    Q_OBJECT

public:
    explicit LegalNoticeWindow(QWidget* parent = nullptr);

    QPlainTextEdit* noticeView() const { return notice; }
    QPushButton* channelButton() const { return channel; }

signals:
    // The author pressed the button to the makers' channel.
    void officialChannelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* notice = nullptr;
    QPushButton* channel = nullptr;
};

}
