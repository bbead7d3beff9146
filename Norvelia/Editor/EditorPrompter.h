#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace Kestrine {
class Error;
}

namespace Norvelia {

// What the editor window asks of the author and tells them outside the text: where to save an export, and
// an error. The program shows dialogs (EditorDialogs); tests answer instead, so no test opens one.
class EditorPrompter {
public:
    struct SaveRequest {
        QString title;
        QString proposedName;
        // Without its dot.
        QString extension;
        // Where the dialog opens: the manuscript's own folder; empty for an untitled manuscript.
        QString folder;
    };

    virtual ~EditorPrompter() = default;

    // The path the author chose, or none when they cancelled.
    virtual std::optional<QString> chooseExportPath(QWidget& window, const SaveRequest& request) = 0;
    virtual void presentError(QWidget& window, const Kestrine::Error& error) = 0;
};

}
