#include "Voice/VoiceBarStatus.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

const QString spaceKey = u"空格"_s;

}

VoiceBarStatus voiceBarStatus(bool isListening, bool isRequestingPermission, const std::optional<QString>& errorText)
{
    if (errorText)
        return {*errorText, &AdaptivePalette::accentColor, *errorText, *errorText};
    if (isRequestingPermission)
        return {u"请求权限…"_s, &AdaptivePalette::secondaryInkColor, u"正在请求麦克风与语音识别权限"_s, std::nullopt};
    if (isListening) {
        const QString tip = u"实时听写中（空格暂停 · Esc退出）"_s;
        return {u"听写中"_s, &AdaptivePalette::recordingColor, tip, tip};
    }
    const QString tip = u"已暂停（点击或按空格继续）"_s;
    return {u"已暂停"_s, &AdaptivePalette::secondaryInkColor, tip, tip};
}

HoverHint::Spec meterHoverSpec(bool isListening, const std::optional<QString>& errorText)
{
    QString detail;
    if (errorText)
        detail = *errorText;
    else
        detail = isListening ? u"点击或按空格暂停听写"_s : u"点击或按空格继续听写"_s;
    return {isListening ? u"听写中"_s : u"已暂停"_s, detail, spaceKey, true};
}

HoverHint::Spec statusHoverSpec(bool isListening, const std::optional<QString>& errorText)
{
    if (errorText)
        return {u"语音识别提示"_s, *errorText, {}, true};
    return {isListening ? u"实时听写中"_s : u"语音已暂停"_s, u"按空格暂停/继续 · 按 Esc 退出"_s, spaceKey, true};
}

}
