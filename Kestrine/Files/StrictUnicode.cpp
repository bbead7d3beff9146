/*
 * Decodes UTF-8 and UTF-16 bytes into a QString, answering nothing for ill-formed input instead of
 * substituting a character. The UTF-8 decoder checks each sequence while it converts it. The
 * UTF-16 decoder converts the byte order of the whole input first, then lets isWellFormedUtf16
 * judge the surrogates. Empty input gives an empty text, not nothing.
 */
#include "Kestrine/Files/StrictUnicode.h"

#include <QtEndian>

namespace Kestrine::StrictUnicode {

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    // One UTF-16 unit per byte is an upper bound (four bytes make at most two units), so one allocation serves.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = first;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = in + bytes.size();

    while (in < end) {
        const unsigned char lead = *in;
        if (lead < 0x80) {
            *out++ = lead;
            ++in;
            continue;
        }

        // The well-formed ranges of Unicode's UTF-8 table: the second byte's range is narrowed after E0, ED,
        // F0 and F4 to exclude overlong forms, surrogates and values above U+10FFFF.
        int continuationCount;
        char32_t codePoint;
        unsigned char secondLow = 0x80;
        unsigned char secondHigh = 0xBF;
        // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so as
        // lead bytes they reach the refusal below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuationCount = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuationCount = 2;
            codePoint = lead & 0x0F;
            if (lead == 0xE0)
                secondLow = 0xA0;
            else if (lead == 0xED)
                secondHigh = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuationCount = 3;
            codePoint = lead & 0x07;
            if (lead == 0xF0)
                secondLow = 0x90;
            else if (lead == 0xF4)
                secondHigh = 0x8F;
        } else {
            return std::nullopt;
        }
        // Checked before the loop reads ahead, so a sequence cut off at the end cannot run past
        // the input: E2 82 leaves one byte where two are needed.
        if (end - in - 1 < continuationCount)
            return std::nullopt;
        ++in;

        for (int index = 0; index < continuationCount; ++index) {
            const unsigned char byte = *in++;
            const unsigned char low = index == 0 ? secondLow : 0x80;
            const unsigned char high = index == 0 ? secondHigh : 0xBF;
            if (byte < low || byte > high)
                return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }

        if (QChar::requiresSurrogates(codePoint)) {
            *out++ = QChar::highSurrogate(codePoint);
            *out++ = QChar::lowSurrogate(codePoint);
        } else {
            *out++ = char16_t(codePoint);
        }
    }

    // Cuts off the units that were allocated but never written: E2 82 AC fills one of three.
    text.resize(out - first);
    return text;
}

std::optional<QString> decodeUtf16(QByteArrayView bytes, QSysInfo::Endian byteOrder)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const qsizetype unitCount = bytes.size() / 2;
    QString text(unitCount, Qt::Uninitialized);
    if (byteOrder == QSysInfo::LittleEndian)
        qFromLittleEndian<quint16>(bytes.data(), unitCount, text.data());
    else
        qFromBigEndian<quint16>(bytes.data(), unitCount, text.data());
    // Checked after the conversion, because surrogates are recognisable only in the host's byte
    // order.
    if (!isWellFormedUtf16(text))
        return std::nullopt;
    return text;
}

bool isWellFormedUtf16(QStringView text)
{
    const char16_t* const units = text.utf16();
    const qsizetype count = text.size();
    for (qsizetype index = 0; index < count; ++index) {
        const char16_t unit = units[index];
        if (!QChar::isSurrogate(unit))
            continue;
        // Skips the low half with its high one, so the next round does not meet it alone and
        // refuse it.
        if (QChar::isHighSurrogate(unit) && index + 1 < count && QChar::isLowSurrogate(units[index + 1])) {
            ++index;
            continue;
        }
        return false;
    }
    return true;
}

}
