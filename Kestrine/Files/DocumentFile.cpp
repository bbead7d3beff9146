/*
 * Turns manuscript bytes into text and back. Decoding picks the byte form from the leading
 * byte-order mark, decodes strictly, refuses control characters and then takes the line-break
 * style from the text; encoding puts the stored form's mark back in front of the text. The
 * constructor from text and setText check nothing, so validateText applies the same two checks, in
 * the same order, to text about to be saved.
 */
#include "Kestrine/Files/DocumentFile.h"

#include "Kestrine/Files/StrictUnicode.h"
#include "Kestrine/Foundation/RawValues.h"

#include <QtEndian>

#include <array>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

constexpr QByteArrayView utf8ByteOrderMark("\xEF\xBB\xBF", 3);
constexpr QByteArrayView littleEndianByteOrderMark("\xFF\xFE", 2);
constexpr QByteArrayView bigEndianByteOrderMark("\xFE\xFF", 2);

constexpr std::array<RawValues::Name<DocumentFile::Encoding>, 4> encodingNames = {{
    {DocumentFile::Encoding::utf8, u"utf8"},
    {DocumentFile::Encoding::utf8BOM, u"utf8BOM"},
    {DocumentFile::Encoding::utf16LittleEndian, u"utf16LittleEndian"},
    {DocumentFile::Encoding::utf16BigEndian, u"utf16BigEndian"},
}};
static_assert(RawValues::isInDeclarationOrder(encodingNames));

// Scanning UTF-16 units finds the same characters as scanning the UTF-8 bytes: every byte below 80 is an
// ASCII character of its own in both forms, and C1 controls (U+0080-U+009F) pass.
bool containsBinaryControl(QStringView text)
{
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit == 0x7F)
            return true;
        if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\f' && unit != u'\r')
            return true;
    }
    return false;
}

// Only the first line break decides, so a manuscript keeps the style it started with.
QString detectPreferredNewline(QStringView text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character == u'\n')
            return u"\n"_s;
        if (character == u'\r') {
            // The next unit is looked at before a lone carriage return is accepted: "a\r\nb" gives
            // "\r\n", "a\rb\n" gives "\r", and a carriage return at the very end has no next unit
            // to read.
            if (index + 1 < text.size() && text[index + 1] == u'\n')
                return u"\r\n"_s;
            return u"\r"_s;
        }
    }
    return u"\n"_s;
}

QByteArray encodeUtf16(const QString& text, QSysInfo::Endian byteOrder)
{
    const qsizetype unitCount = text.size();
    // Two bytes for the mark and two for each UTF-16 unit, so "ab" takes 6. The buffer starts
    // uninitialised; the mark and the converted units together must fill it entirely.
    QByteArray bytes(2 + 2 * unitCount, Qt::Uninitialized);
    if (byteOrder == QSysInfo::LittleEndian) {
        bytes.replace(0, 2, littleEndianByteOrderMark);
        qToLittleEndian<quint16>(text.utf16(), unitCount, bytes.data() + 2);
    } else {
        bytes.replace(0, 2, bigEndianByteOrderMark);
        qToBigEndian<quint16>(text.utf16(), unitCount, bytes.data() + 2);
    }
    return bytes;
}

}

// The case's number is handed on to Error (invalidEncoding is 0, binaryData 1), so reordering the
// enumerators would change it.
DocumentFile::ReadError::ReadError(Case errorCase)
    : Error(u"DocumentFile.ReadError"_s, qint64(errorCase),
          errorCase == Case::invalidEncoding
              ? u"无法读取文稿编码。请使用 UTF-8，或带字节序标记的 UTF-16。"_s
              : u"这个文件含有二进制数据，无法作为剧本文本打开。"_s)
    , readErrorCase(errorCase)
{
}

DocumentFile::DocumentFile(QByteArrayView data)
{
    std::optional<QString> decoded;
    // The bytes FF and FE never occur in UTF-8, so a UTF-16 mark cannot be the start of valid
    // UTF-8 text.
    if (data.startsWith(littleEndianByteOrderMark) || data.startsWith(bigEndianByteOrderMark)) {
        const bool isLittleEndian = data.startsWith(littleEndianByteOrderMark);
        fileEncoding = isLittleEndian ? Encoding::utf16LittleEndian : Encoding::utf16BigEndian;
        decoded = StrictUnicode::decodeUtf16(data.sliced(2),
            isLittleEndian ? QSysInfo::LittleEndian : QSysInfo::BigEndian);
    } else if (data.startsWith(utf8ByteOrderMark)) {
        fileEncoding = Encoding::utf8BOM;
        decoded = StrictUnicode::decodeUtf8(data.sliced(utf8ByteOrderMark.size()));
    } else {
        fileEncoding = Encoding::utf8;
        decoded = StrictUnicode::decodeUtf8(data);
    }

    if (!decoded)
        throw ReadError(ReadError::Case::invalidEncoding);
    // The check needs the decoded text, not the bytes: in UTF-16 a plain "A" is 41 00, and its
    // zero byte would pass for a control character.
    if (containsBinaryControl(*decoded))
        throw ReadError(ReadError::Case::binaryData);
    currentText = std::move(*decoded);
    newline = detectPreferredNewline(currentText);
}

// The line break is read from the member, as the parameter has been moved from by then. This
// relies on currentText being declared before newline in the class, because members are
// initialised in declaration order.
DocumentFile::DocumentFile(QString text, Encoding encoding)
    : currentText(std::move(text))
    , fileEncoding(encoding)
    , newline(detectPreferredNewline(currentText))
{
}

void DocumentFile::validateText(QStringView text)
{
    // An unpaired surrogate has no faithful form in any of the four encodings: UTF-8 would write a
    // replacement character and UTF-16 a file that no longer opens. The save is refused rather than the
    // author's text silently changed.
    if (!StrictUnicode::isWellFormedUtf16(text))
        throw ReadError(ReadError::Case::invalidEncoding);
    if (containsBinaryControl(text))
        throw ReadError(ReadError::Case::binaryData);
}

QByteArray DocumentFile::encoded() const
{
    switch (fileEncoding) {
    case Encoding::utf8:
        return currentText.toUtf8();
    case Encoding::utf8BOM:
        return utf8ByteOrderMark.toByteArray() + currentText.toUtf8();
    case Encoding::utf16LittleEndian:
        return encodeUtf16(currentText, QSysInfo::LittleEndian);
    case Encoding::utf16BigEndian:
        return encodeUtf16(currentText, QSysInfo::BigEndian);
    }
    // Reached only if fileEncoding holds a value outside the four enumerators.
    Q_UNREACHABLE();
    return {};
}

QString DocumentFile::rawValue(Encoding encoding)
{
    return RawValues::rawValue(encodingNames, encoding);
}

std::optional<DocumentFile::Encoding> DocumentFile::encodingFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(encodingNames, rawValue);
}

}
