#include "Drafts/DraftDecodingError.h"

namespace {

QString describe(DraftDecodingError::Case errorCase, const QString& key)
{
    if (key.isEmpty()) {
        return errorCase == DraftDecodingError::Case::typeMismatch
            ? QStringLiteral("恢复副本的内容不是一条记录。")
            : QStringLiteral("恢复副本不是有效的 JSON 数据。");
    }
    switch (errorCase) {
    case DraftDecodingError::Case::typeMismatch:
        return QStringLiteral("恢复副本的字段“%1”类型不对。").arg(key);
    case DraftDecodingError::Case::valueNotFound:
        return QStringLiteral("恢复副本的字段“%1”没有值。").arg(key);
    case DraftDecodingError::Case::keyNotFound:
        return QStringLiteral("恢复副本缺少字段“%1”。").arg(key);
    case DraftDecodingError::Case::dataCorrupted:
        break;
    }
    return QStringLiteral("恢复副本的字段“%1”取值无效。").arg(key);
}

}

DraftDecodingError::DraftDecodingError(Case errorCase, const QString& key)
    : Error(QStringLiteral("DraftDecodingError"), static_cast<qint64>(errorCase), describe(errorCase, key))
    , decodingCase(errorCase)
    , memberKey(key)
{
}
