#pragma once

#include "Kestrine/Files/DocumentFile.h"
#include "Kestrine/Foundation/TextRange.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

// Stops the run with the broken invariant named, so that libFuzzer (or the replay) reports the input.
#define FUZZ_REQUIRE(condition)                                                                           \
    ((condition) ? void() : ::Kestrine::Fuzzing::failInvariant(#condition, __FILE__, __LINE__))

namespace Kestrine {

// What the fuzz targets share: reading parameters and text from an input, failing loudly, and the unit-pair
// rules that every text position must respect. The checks here are written apart from the library's own, so
// a target never checks the library against itself.
namespace Fuzzing {

[[noreturn]] void failInvariant(const char* condition, const char* file, int line);

// An input read front to back: small parameters first, then text. Past its end it reads zeros and the empty
// text, so every input is a valid one.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size);

    uint8_t takeByte();
    // Two bytes, little-endian.
    uint16_t takeWord();
    // One of the four byte forms of a manuscript.
    DocumentFile::Encoding takeEncoding();
    // Up to `maximumUnits` UTF-16 little-endian units, any unit allowed: lone surrogates, controls, line
    // breaks. An odd last byte is dropped.
    QString takeText(qsizetype maximumUnits);
    QString takeRemainingText();

private:
    QByteArrayView bytes;
};

bool isLineTerminator(QChar unit);

// Whether `position` falls between the two units of a surrogate pair or between CR and LF.
bool splitsUnitPair(QStringView text, qsizetype position);

// Whether the range lies within a text of `size` units.
bool isWithin(TextRange range, qsizetype size);

// The number of places where a unit pair (a surrogate pair or CR LF) starts.
qsizetype unitPairCount(QStringView text);

}

}
