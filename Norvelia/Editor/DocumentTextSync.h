#pragma once

#include "Norvelia/Document/DocumentBuffer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace Norvelia {

class ManuscriptDocument;
class ScriptTextDocument;

// Keeps a manuscript document's text in step with the editor's text after every edit. The editor's lines
// break with "\n"; a file whose lines break so too gets the editor's whole text, which it shares without a
// copy. For a file with other line breaks the whole text would be converted anew on every key, so the edits
// are converted alone and made in the document's text in place. That holds while the document's text is
// the one this sync last gave it; after a load (whose text may mix line breaks), an edit missed or another
// change of the document, the whole converted text goes once more.
class DocumentTextSync final : public QObject {
    Q_OBJECT

public:
    explicit DocumentTextSync(ScriptTextDocument& viewText, QObject* parent = nullptr);

    // The editor's text was loaded: the next update hands over the whole text.
    void restart();
    // Gives `document` the editor's text, `wholeText` being all of it as it is now.
    void update(ManuscriptDocument& document, const QString& wholeText);

private:
    // One edit of the editor's text, recorded as it was made.
    struct Edit {
        qsizetype position = 0;
        // Line breaks before `position`, and in the removed and the inserted text.
        qsizetype breaksBefore = 0;
        qsizetype removedLength = 0;
        qsizetype removedBreaks = 0;
        QString insertedText;
    };

    void record(qsizetype position, const QString& removedText, const QString& insertedText);
    void updateWhole(ManuscriptDocument& document, const QString& wholeText, const QString& newline);

    QPointer<ScriptTextDocument> viewText;
    QList<Edit> edits;
    // The document's revision when it last took the text from here, and how many line breaks that text had.
    std::optional<quint64> syncedRevision;
    qsizetype syncedBreaks = 0;
};

}
