#pragma once

#include "Norvelia/Editor/EditorPrompter.h"

namespace Norvelia {

// The editor window's dialogs: a save dialog for exports and a warning for errors, both over the window.
class EditorDialogs final : public EditorPrompter {
public:
    std::optional<QString> chooseExportPath(QWidget& window, const SaveRequest& request) override;
    void presentError(QWidget& window, const Kestrine::Error& error) override;
};

}
