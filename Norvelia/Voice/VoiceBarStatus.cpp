/*
 * Turns the engine's state into the words and colours of the voice bar. voiceBarStatus serves the
 * label, and the two hover functions describe the meter and the label in more detail. They work
 * from the given state alone and keep nothing between calls, so a caller asks again after the
 * state changes.
 */
#include "Norvelia/Voice/VoiceBarStatus.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

using Kind = VoiceDictationEngine::State::Kind;

const QString spaceKey = u"空格"_s;

// What the author reads instead of the listening state: an error or where the offline model stands.
std::optional<QString> noteText(const VoiceDictationEngine::State& state)
{
    if (state.kind == Kind::error || state.kind == Kind::modelMissing || state.kind == Kind::waitingForModel)
        return state.message;
    return std::nullopt;
}

}

VoiceBarStatus voiceBarStatus(const VoiceDictationEngine::State& state)
{
    switch (state.kind) {
    case Kind::error:
    case Kind::modelMissing:
        // The palette function itself is handed over, not its result, so the colour is fetched
        // when the receiver calls it.
        return {state.message, &AdaptivePalette::accentColor};
    case Kind::waitingForModel:
        return {state.message, &AdaptivePalette::secondaryInkColor};
    case Kind::requestingPermission:
        return {u"请求权限…"_s, &AdaptivePalette::secondaryInkColor};
    case Kind::listening:
        return {u"听写中"_s, &AdaptivePalette::recordingColor};
    case Kind::idle:
    case Kind::paused:
        break;
    }
    return {u"已暂停"_s, &AdaptivePalette::secondaryInkColor};
}

HoverHint::Spec meterHoverSpec(const VoiceDictationEngine::State& state)
{
    const bool isListening = state.kind == Kind::listening;
    QString detail;
    if (const std::optional<QString> note = noteText(state))
        detail = *note;
    else
        detail = isListening ? u"点击或按空格暂停听写"_s : u"点击或按空格继续听写"_s;
    // Only listening counts as on here: with an error or a model note in the detail, the title
    // still reads as paused.
    return {isListening ? u"听写中"_s : u"已暂停"_s, detail, spaceKey, true};
}

HoverHint::Spec statusHoverSpec(const VoiceDictationEngine::State& state)
{
    switch (state.kind) {
    case Kind::error:
        return {u"语音识别提示"_s, state.message, {}, true};
    case Kind::modelMissing:
        // The message gets a full stop only when it lacks one, so the download advice after it
        // starts a new sentence.
        return {u"离线模型未就绪"_s,
            state.message + (state.message.endsWith(u'。') ? u""_s : u"。"_s)
                + u"点「下载」即可下载至本机，也可在语音槽设置的识别引擎中下载"_s,
            {}, true};
    case Kind::waitingForModel:
        return {u"离线模型准备中"_s, state.message + u" 就绪后自动开始听写"_s, {}, true};
    // The remaining kinds are named rather than caught by a default, which lets a compiler that
    // checks enum switches point out a newly added kind.
    case Kind::idle:
    case Kind::requestingPermission:
    case Kind::listening:
    case Kind::paused:
        break;
    }
    const bool isListening = state.kind == Kind::listening;
    return {isListening ? u"实时听写中"_s : u"语音已暂停"_s, u"按空格暂停/继续 · 按 Esc 退出"_s, spaceKey, true};
}

}
