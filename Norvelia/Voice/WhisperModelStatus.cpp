/*
 * Turns a model status into the line shown to the author and compares two statuses. Both switch on
 * the kind and read just the payload that this kind uses, so a leftover value in another field
 * changes neither the text nor the equality.
 */
#include "Norvelia/Voice/WhisperModelStatus.h"

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

QString withPercent(const QString& stage, double progress)
{
    // The format rounds to whole percents: 0.374 gives "37". The percent sign is appended outside
    // the format, where it needs no escaping.
    return stage + QString::asprintf(" %.0f", progress * 100) + u"%…"_s;
}

}

QString WhisperModelStatus::text() const
{
    switch (kind) {
    case Kind::downloading:
        return withPercent(u"正在下载离线模型"_s, progress);
    case Kind::ready:
        return u"已就绪 · "_s + (tier == WhisperModelTier::small ? u"Small"_s : u"Turbo"_s) + u" 本机离线"_s;
    case Kind::error:
        return u"模型异常："_s + message;
    case Kind::offline:
    case Kind::unavailable:
        return message;
    case Kind::notDownloaded:
        return u"未下载（首次需联网下载至本机）"_s;
    case Kind::loading:
        return u"正在加载神经网络引擎…"_s;
    case Kind::verifying:
        return withPercent(u"正在校验离线模型"_s, progress);
    }
    return {};
}

bool operator==(const WhisperModelStatus& left, const WhisperModelStatus& right)
{
    if (left.kind != right.kind)
        return false;
    switch (left.kind) {
    case WhisperModelStatus::Kind::downloading:
    case WhisperModelStatus::Kind::verifying:
        // Exact comparison is enough here, as a difference merely means that the status is shown
        // again.
        return left.progress == right.progress;
    case WhisperModelStatus::Kind::ready:
        return left.tier == right.tier;
    case WhisperModelStatus::Kind::error:
    case WhisperModelStatus::Kind::offline:
    case WhisperModelStatus::Kind::unavailable:
        return left.message == right.message;
    case WhisperModelStatus::Kind::notDownloaded:
    case WhisperModelStatus::Kind::loading:
        return true;
    }
    return false;
}

}
