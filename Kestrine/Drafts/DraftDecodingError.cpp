/*
 * Turns a decoding failure's case and key into an Error with a message for the user, where an
 * empty key selects wording about the whole content.
 */
#include "Kestrine/Drafts/DraftDecodingError.h"

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

QString describe(DraftDecodingError::Case errorCase, const QString& key)
{
    if (key.isEmpty()) {
        return errorCase == DraftDecodingError::Case::typeMismatch
            ? u"恢复副本的内容不是一条记录。"_s
            : u"恢复副本不是有效的 JSON 数据。"_s;
    }
    switch (errorCase) {
    case DraftDecodingError::Case::typeMismatch:
        return u"恢复副本的字段“%1”类型不对。"_s.arg(key);
    case DraftDecodingError::Case::valueNotFound:
        return u"恢复副本的字段“%1”没有值。"_s.arg(key);
    case DraftDecodingError::Case::keyNotFound:
        return u"恢复副本缺少字段“%1”。"_s.arg(key);
    case DraftDecodingError::Case::dataCorrupted:
        break;
    }
    return u"恢复副本的字段“%1”取值无效。"_s.arg(key);
}

}

// The case's position in the enum becomes the error code, from 0 for typeMismatch to 3 for
// dataCorrupted, so reordering the cases changes the codes.
DraftDecodingError::DraftDecodingError(Case errorCase, const QString& key)
    : Error(u"DraftDecodingError"_s, static_cast<qint64>(errorCase), describe(errorCase, key))
    , decodingCase(errorCase)
    , memberKey(key)
{
}

}
