#pragma once

#include "Kestrine/Foundation/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace Kestrine {

// A manuscript file as the editor holds it: the decoded text, the byte form it came in and the line break it
// uses. Decoding accepts only well-formed text in one of four byte forms and refuses binary files; encoding
// writes the text back in the same form, so an unedited file is saved byte for byte as it was read.
// A plain value: no file access and no shared state, usable on any thread.
class DocumentFile {
public:
    // The byte forms of a manuscript, stored by their raw names (see rawValue).
    enum class Encoding { utf8, utf8BOM, utf16LittleEndian, utf16BigEndian };

    // Why bytes cannot be opened (or a text cannot be saved) as a manuscript.
    class ReadError : public Error {
    public:
        enum class Case { invalidEncoding, binaryData };

        explicit ReadError(Case errorCase);

        Case errorCase() const { return readErrorCase; }

        bool operator==(const ReadError& other) const { return readErrorCase == other.readErrorCase; }
        friend size_t qHash(const ReadError& error, size_t seed = 0) noexcept
        {
            return ::qHash(static_cast<int>(error.readErrorCase), seed);
        }

    private:
        Case readErrorCase;
    };

    // Decodes the bytes of a file; throws ReadError when they are not well-formed text in a known byte form
    // (invalidEncoding) or hold a forbidden control character (binaryData).
    explicit DocumentFile(QByteArrayView data);

    // Keeps the text and encoding as given and takes the line break from the text's first one. Never fails
    // and does not validate: validateText runs before a save.
    DocumentFile(QString text, Encoding encoding);

    const QString& text() const { return currentText; }
    // Leaves the preferred line break as it was: editing does not change a manuscript's line-break style.
    void setText(QString text) { currentText = std::move(text); }
    Encoding encoding() const { return fileEncoding; }
    // "\n", "\r\n" or "\r".
    const QString& preferredNewline() const { return newline; }

    // Throws ReadError when the text cannot be saved so that it reopens unchanged: invalidEncoding for an
    // unpaired surrogate, binaryData for a control character other than tab, line feed, form feed and
    // carriage return.
    static void validateText(QStringView text);

    // The text in the file's encoding, byte-order mark first, line breaks exactly as held.
    QByteArray encoded() const;

    static QString rawValue(Encoding encoding);
    // The encoding whose raw name is exactly this (case-sensitive), or nothing.
    static std::optional<Encoding> encodingFromRawValue(QStringView rawValue);

private:
    QString currentText;
    Encoding fileEncoding;
    QString newline;
};

}
