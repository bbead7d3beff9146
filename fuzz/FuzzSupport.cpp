/*
 * Turns a fuzzer's raw bytes into typed values and gives the text predicates that checks can build
 * on. Each take call consumes from the front of one shared view, so the order of calls decides
 * what every byte means. Input that runs out yields zeros or empty text instead of an error.
 */
#include "FuzzSupport.h"

#include <QtEndian>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace Kestrine::Fuzzing {

void failInvariant(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

FuzzInput::FuzzInput(const uint8_t* data, size_t size)
    : bytes(reinterpret_cast<const char*>(data), qsizetype(size))
{
}

uint8_t FuzzInput::takeByte()
{
    // An exhausted input gives 0, so takeEncoding then picks utf8.
    if (bytes.isEmpty())
        return 0;
    const uint8_t value = uint8_t(bytes.front());
    bytes = bytes.sliced(1);
    return value;
}

uint16_t FuzzInput::takeWord()
{
    // Read in its own statement, since operands of | have no fixed order; bytes 34 12 give 0x1234.
    const uint16_t low = takeByte();
    return uint16_t(low | (takeByte() << 8));
}

DocumentFile::Encoding FuzzInput::takeEncoding()
{
    using Encoding = DocumentFile::Encoding;
    constexpr std::array<Encoding, 4> encodings = {
        Encoding::utf8, Encoding::utf8BOM, Encoding::utf16LittleEndian, Encoding::utf16BigEndian,
    };
    return encodings[takeByte() % encodings.size()];
}

QString FuzzInput::takeText(qsizetype maximumUnits)
{
    // Whole units only: with 7 bytes left and 5 units asked, 3 are taken and one byte stays.
    const qsizetype units = qMin(maximumUnits, bytes.size() / 2);
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.data(), units, text.data());
    bytes = bytes.sliced(2 * units);
    return text;
}

QString FuzzInput::takeRemainingText()
{
    return takeText(bytes.size() / 2);
}

bool isLineTerminator(QChar unit)
{
    const char16_t code = unit.unicode();
    return code == u'\n' || code == u'\r' || code == 0x85 || code == 0x2028 || code == 0x2029;
}

bool splitsUnitPair(QStringView text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return false;
    const QChar before = text[position - 1];
    const QChar after = text[position];
    return (before.isHighSurrogate() && after.isLowSurrogate()) || (before == u'\r' && after == u'\n');
}

bool isWithin(TextRange range, qsizetype size)
{
    // Subtracting from size avoids the overflow that location + length could hit.
    return range.location >= 0 && range.length >= 0 && range.location <= size
        && range.length <= size - range.location;
}

qsizetype unitPairCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype position = 1; position < text.size(); ++position) {
        if (splitsUnitPair(text, position))
            ++count;
    }
    return count;
}

}
