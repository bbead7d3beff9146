#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace Norvelia {

// The window of the legal, privacy and licence notice, with a button to the makers' channel. The
// application makes it once and shows the same window again on each request; closing only hides it.
class LegalNoticeWindow : public QWidget {
    Q_OBJECT

public:
    explicit LegalNoticeWindow(std::function<void()> onOpenChannel, QWidget* parent = nullptr);

    QPlainTextEdit* noticeView() const { return notice; }
    QPushButton* channelButton() const { return channel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* notice = nullptr;
    QPushButton* channel = nullptr;
};

}
