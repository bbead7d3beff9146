#pragma once

#include "Kestrine/Foundation/Error.h"

#include <QString>

namespace Kestrine {

// Why the JSON of a recovery draft could not be read as a record. The cases follow the usual shapes of a
// decoding failure; the key names the member at fault (empty when the whole content is at fault).
class DraftDecodingError : public Error {
public:
    enum class Case { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    DraftDecodingError(Case errorCase, const QString& key);

    Case errorCase() const { return decodingCase; }
    const QString& key() const { return memberKey; }

private:
    Case decodingCase;
    QString memberKey;
};

}
