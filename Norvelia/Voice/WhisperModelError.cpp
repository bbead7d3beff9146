/*
 * Builds the errors for offline models: the case picks a Chinese sentence, the detail is set into
 * it, and the result goes to the base class together with a fixed domain and the case's number.
 */
#include "Norvelia/Voice/WhisperModelError.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

QString modelErrorDescription(WhisperModelError::Case errorCase, const QString& detail)
{
    switch (errorCase) {
    case WhisperModelError::Case::unsafeFileName:
        return u"模型仓库给出的文件名不安全（"_s + detail + u"），已拒绝下载"_s;
    case WhisperModelError::Case::httpStatus:
        return u"模型下载失败：服务器返回 HTTP "_s + detail;
    case WhisperModelError::Case::transferFailed:
        return u"模型下载中断："_s + detail;
    case WhisperModelError::Case::sizeMismatch:
        return u"模型文件不完整（"_s + detail + u"），请重新下载"_s;
    case WhisperModelError::Case::checksumMismatch:
        return u"模型文件校验失败（"_s + detail + u" 的 SHA-256 不符），请重新下载"_s;
    case WhisperModelError::Case::missingFile:
        return u"模型文件夹中缺少 "_s + detail + u"，请重新下载"_s;
    case WhisperModelError::Case::unreadable:
        return u"无法加载模型 "_s + detail + u"，请重新下载"_s;
    case WhisperModelError::Case::unsupportedProcessor:
        return u"这台电脑的处理器不支持离线语音识别（需要 "_s + detail + u"）"_s;
    }
    return {};
}

}

// The code follows the order of the enum, so sizeMismatch, the fourth case, has code 3. A case
// inserted before it would shift that number.
WhisperModelError::WhisperModelError(Case errorCase, const QString& detail)
    : Error(u"WhisperModelError"_s, qint64(errorCase), modelErrorDescription(errorCase, detail))
    , modelErrorCase(errorCase)
{
}

}
