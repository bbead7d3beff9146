#pragma once

#include "Norvelia/Platform/Settings.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;

namespace Norvelia {

// The welcome window of the first launch, which the help menu can bring back: the program's icon, name and
// version, three cards on the habits the editor is built around, and two buttons. Both record that the
// author has seen it and close it; one then opens the sample. Closing it with the title bar records
// nothing, so the next launch shows it again. There is at most one current window.
class OnboardingWindow : public QWidget {
    Q_OBJECT

public:
    // Shows the window, or brings the one already shown forward (which keeps its own completion).
    static OnboardingWindow* show(std::function<void()> onOpenSample, Settings settings = {});
    // The window shown last, until a button closes it; none before.
    static OnboardingWindow* current();

    QPushButton* openSampleButton() const { return sampleButton; }
    QPushButton* startWritingButton() const { return startButton; }

    void finishOnboarding();
    void openSampleAndClose();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingWindow(std::function<void()> onOpenSample, Settings settings);
    void buildContent();

    const std::function<void()> onOpenSample;
    const Settings settings;
    QPushButton* sampleButton = nullptr;
    QPushButton* startButton = nullptr;
};

}
