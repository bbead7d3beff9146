/*
 * Shows the welcome window and keeps track of the current one through a single shared pointer.
 * show either raises the visible window or builds a new one, whose buttons lead to
 * finishOnboarding, directly or through openSampleAndClose. finishOnboarding stores the seen flag,
 * closes the window, clears the shared pointer and leaves the deletion to the event loop. A window
 * closed by its title bar skips all that: it stays hidden in memory until the next show replaces
 * it.
 */
#include "Norvelia/App/OnboardingWindow.h"

#include "Kestrine/Release/ApplicationInfo.h"
#include "Norvelia/App/OnboardingCardView.h"
#include "Norvelia/App/PaletteLabel.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AdaptivePaletteRoles.h"
#include "Norvelia/Kit/ShortcutText.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The QPointer turns null by itself when the window is destroyed, so a caller never gets a
// dangling pointer, but it can still get a hidden window.
QPointer<OnboardingWindow>& currentWindow()
{
    static QPointer<OnboardingWindow> window;
    return window;
}

QString keys(QKeyCombination combination)
{
    return shortcutText(QKeySequence(combination));
}

}

OnboardingWindow* OnboardingWindow::show(std::function<void()> onOpenSample, Settings settings)
{
    if (OnboardingWindow* shown = currentWindow(); shown && shown->isVisible()) {
        shown->raise();
        shown->activateWindow();
        return shown;
    }
    // A window still here is hidden, closed by its title bar. It is replaced rather than shown
    // again, so that the new completion and settings take effect.
    if (currentWindow())
        currentWindow()->deleteLater();
    auto* window = new OnboardingWindow(std::move(onOpenSample), std::move(settings));
    currentWindow() = window;
    // Qualified because the static show of this class hides QWidget's.
    window->QWidget::show();
    // Centres on the area that panels leave free. With 1920 by 1040 available from the origin, the
    // centre is (959, 519); the window's own is (259, 235), so it moves to (700, 284).
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->raise();
    window->activateWindow();
    return window;
}

OnboardingWindow* OnboardingWindow::current()
{
    return currentWindow();
}

OnboardingWindow::OnboardingWindow(std::function<void()> onOpenSample, Settings settings)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , onOpenSample(std::move(onOpenSample))
    , settings(std::move(settings))
{
    setObjectName(u"onboardingWindow"_s);
    setWindowTitle(u"欢迎使用诺维澜笺"_s);
    setFixedSize(520, 472);
    buildContent();
}

void OnboardingWindow::buildContent()
{
    auto* icon = new QLabel(this);
    icon->setFixedSize(64, 64);
    // An icon can return a pixmap smaller than the size asked for; scaled contents stretch it to
    // fill the label.
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setScaledContents(true);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(paletteLabel(u"诺维澜笺  v"_s + Kestrine::ApplicationInfo::version(), ViewFonts::systemFont(21, QFont::DemiBold),
        AdaptivePalette::inkColor(), this));
    titles->addWidget(paletteLabel(
        u"轻量、离线、开口即写的剧本编辑器"_s, ViewFonts::systemFont(13), AdaptivePalette::secondaryInkColor(), this));
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    auto* cards = new QVBoxLayout;
    cards->setSpacing(10);
    // The combinations in these cards are only text, written out here on their own: a shortcut
    // that changes elsewhere has to be changed here too.
    cards->addWidget(new OnboardingCardView(u"audio-input-microphone"_s, VoiceSymbol::microphone, u"点头像，直接开口写剧本"_s,
        u"点击底部「场景 / 动作 / 角色 A–F」任意头像，或按 "_s + keys(Qt::CTRL | Qt::Key_R)
            + u" 立刻进入语音写作。语音中按单键 1 场景、2 动作、A–F 切角色，空格暂停，Esc 退出。"_s,
        this));
    cards->addWidget(new OnboardingCardView(u"format-justify-center"_s, VoiceSymbol::noteText, u"内置剧本词库与自动居中排版"_s,
        u"场景自动识别内外与日夜（如「内景 客厅 白天」→ ! 内 客厅 - 日）；预设角色名后，在动作描写里提到角色名也会自动识别；人物与台词自动居中。"_s,
        this));
    cards->addWidget(new OnboardingCardView(u"input-keyboard"_s, VoiceSymbol::sliders, u"极简快捷键 + 悬停即看简介"_s,
        keys(Qt::CTRL | Qt::Key_N) + u" 新建文稿 · "_s + keys(Qt::CTRL | Qt::Key_Backslash) + u" 专注模式 · "_s
            + keys(Qt::CTRL | Qt::Key_BracketLeft) + u" / "_s + keys(Qt::CTRL | Qt::Key_BracketRight)
            + u" 开关左右栏 · "_s + keys(Qt::CTRL | Qt::Key_E) + u" 写作/代码 · "_s + keys(Qt::CTRL | Qt::Key_Comma)
            + u" 设置角色头像。鼠标悬停到任意按钮，都会即时弹出简介与快捷键。"_s,
        this));

    sampleButton = new QPushButton(u"打开示例《回声》"_s, this);
    sampleButton->setObjectName(u"onboarding.openSample"_s);
    sampleButton->setAutoDefault(false);
    connect(sampleButton, &QPushButton::clicked, this, &OnboardingWindow::openSampleAndClose);
    startButton = new QPushButton(u"开始写作"_s, this);
    startButton->setObjectName(u"onboarding.startWriting"_s);
    startButton->setDefault(true);
    startButton->setAutoDefault(true);
    // Paper on the accent, as the voice panel's confirm button: legible in every appearance.
    followAdaptiveColors(*startButton, {{QPalette::Button, &AdaptivePalette::accentColor()},
                                        {QPalette::ButtonText, &AdaptivePalette::paperColor()}});
    connect(startButton, &QPushButton::clicked, this, &OnboardingWindow::finishOnboarding);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(sampleButton);
    buttons->addStretch(1);
    buttons->addWidget(startButton);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(26, 22, 26, 22);
    main->setSpacing(18);
    main->addLayout(header);
    main->addLayout(cards);
    // Takes up the spare height of the fixed-size window, which keeps the buttons at the bottom
    // edge.
    main->addStretch(1);
    main->addLayout(buttons);
    // The window is not shown yet; Qt remembers the choice and gives the button the focus once the
    // window becomes active.
    startButton->setFocus();
}

// Runs inside a button's clicked signal, so the window must outlive the call: deleteLater waits
// for the event loop. The pointer is cleared at once, so current answers none before the deletion
// happens.
void OnboardingWindow::finishOnboarding()
{
    settings.setFlag(Settings::onboardingSeenKey, true);
    close();
    if (currentWindow() == this)
        currentWindow() = nullptr;
    deleteLater();
}

void OnboardingWindow::openSampleAndClose()
{
    // Copied first, so that the call below depends on nothing in a window already closed and due
    // for deletion. The completion may even call show, which then builds a new window.
    const std::function<void()> completion = onOpenSample;
    finishOnboarding();
    if (completion)
        completion();
}

void OnboardingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AdaptivePalette::paperColor().in(palette()));
}

}
