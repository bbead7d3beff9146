#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QMimeData>

namespace Norvelia {

// The selected text of a script view as the clipboard, the primary selection and a drag get it: plain text
// with "\n" line breaks, cut out only when someone reads it. Qt's own copies the selection into a document of
// formats at once, megabytes of it after a select-all, whoever asks; this one holds the view's text, shared
// rather than copied, with the selected range. A short selection keeps just its own text, so that a copied
// word does not keep a long manuscript alive.
class SelectionMimeData : public QMimeData {
public:
    // The selection `range` of `text`.
    SelectionMimeData(const QString& text, Kestrine::TextRange range);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType preferredType) const override;

private:
    QString heldText;
    Kestrine::TextRange selection;
};

}
