#pragma once

class QWidget;

namespace Norvelia {

// What a manuscript document needs of the windows that show it. The editor window implements it; a document
// holds its windows without owning them, and a window removes itself from its document when it goes.
class DocumentWindowHost {
public:
    virtual ~DocumentWindowHost() = default;

    // The document's text was replaced from outside the editor (a read, a built-in text, a recovery copy):
    // copy the buffer's text into the view.
    virtual void loadDocumentText() = 0;

    // The document's text became its file's new text, which another program wrote: make the view's text the
    // buffer's as one step of the undo history, so that undo brings back what the view held. False when the
    // view could not and loaded the text instead.
    virtual bool takeDocumentTextAsEdit() = 0;

    // Bring the window to the front (the document was opened again).
    virtual void showDocumentWindow() = 0;

    // The document has closed: the window goes away.
    virtual void closeDocumentWindow() = 0;

    // The widget that prompts about the document are shown over; none for a window without one.
    virtual QWidget* documentWindowWidget() = 0;
};

}
