#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace Kestrine {
class Error;
}

namespace Norvelia {

// An alert of the application: a message, a plain informative text and its buttons, the first being the
// default. Texts are always shown as plain text, never as rich text, since some come from the network.
struct ApplicationAlert {
    QString message;
    QString informativeText;
    QStringList buttons;

    bool operator==(const ApplicationAlert&) const = default;
};

// The recover-draft question: an alert with a list of copies to pick from.
struct RecoveryChoice {
    struct Item {
        QString title;
        QString toolTip;

        bool operator==(const Item&) const = default;
    };
    ApplicationAlert alert;
    QList<Item> items;
};

// What the application asks of the author and tells them outside the editor windows: alerts, the draft to
// recover, where to save the diagnostics, errors, and pages to open in the browser. The program shows
// dialogs (ApplicationDialogs); tests answer instead, so no test opens a window it cannot close.
class ApplicationPrompter {
public:
    virtual ~ApplicationPrompter() = default;

    // Runs the alert until the author answers; the index of the button chosen (the last one when the alert
    // was closed without a choice). Only for what the author asked for: it takes the keyboard.
    virtual int runAlert(const ApplicationAlert& alert) = 0;
    // Offers an alert the author did not ask for (a check in the background) and returns at once. It takes
    // no key, only a click, and has no default: `answered` gets the index of the button clicked, and is
    // never called when nothing is clicked, which is the safe answer.
    virtual void offerAlert(const ApplicationAlert& alert, std::function<void(int)> answered) = 0;
    // The index of the chosen copy, or none when the author cancelled.
    virtual std::optional<int> chooseRecoveryCopy(const RecoveryChoice& choice) = 0;
    // The manuscript files to open; empty when the author cancelled. The dialogs start in `startFolder`.
    virtual QStringList chooseFilesToOpen(const QString& startFolder) = 0;
    // Where to save a file: the chosen path, or none when the author cancelled.
    virtual std::optional<QString> chooseSaveLocation(
        const QString& title, const QString& proposedName, const QString& startFolder) = 0;
    virtual void presentError(const Kestrine::Error& error) = 0;
    // Opens the page in the default browser; the outcome is not reported.
    virtual void openUrl(const QUrl& url) = 0;
};

}
