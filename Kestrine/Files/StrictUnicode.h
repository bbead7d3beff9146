#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QSysInfo>

#include <optional>

namespace Kestrine {

// Strict Unicode decoding for manuscript bytes. Qt's own decoders replace ill-formed input (and may swallow a
// byte-order mark), which would let an unreadable file open with altered text and later be saved back
// differently. These functions accept only well-formed input and decode it unit for unit, so decoding and
// encoding again gives back the very same bytes.
namespace StrictUnicode {

// The text of well-formed UTF-8 bytes (no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off
// sequence), or nothing. A leading EF BB BF is kept as U+FEFF.
std::optional<QString> decodeUtf8(QByteArrayView bytes);

// The text of an even number of bytes read as 16-bit units in the given byte order, or nothing when the
// length is odd or a surrogate is unpaired.
std::optional<QString> decodeUtf16(QByteArrayView bytes, QSysInfo::Endian byteOrder);

// True when every surrogate of the text is part of a high-low pair, so every encoding can write it exactly.
bool isWellFormedUtf16(QStringView text);

}

}
