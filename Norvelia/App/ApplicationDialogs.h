#pragma once

#include "Norvelia/App/ApplicationPrompter.h"

namespace Norvelia {

// The program's answers to the application's questions: message boxes whose texts are plain text, the
// recover-draft dialog with its list of copies, a save dialog, and the default browser. Each is shown over
// the active window, or on its own when there is none. An offered alert is a click-only panel inside an
// editor window instead, and is not shown when no editor window is.
class ApplicationDialogs final : public ApplicationPrompter {
public:
    int runAlert(const ApplicationAlert& alert) override;
    void offerAlert(const ApplicationAlert& alert, std::function<void(int)> answered) override;
    std::optional<int> chooseRecoveryCopy(const RecoveryChoice& choice) override;
    QStringList chooseFilesToOpen(const QString& startFolder) override;
    std::optional<QString> chooseSaveLocation(
        const QString& title, const QString& proposedName, const QString& startFolder) override;
    void presentError(const Kestrine::Error& error) override;
    void openUrl(const QUrl& url) override;
};

}
