/*
 * Words the footer's voice button and its hover card, naming Esc while dictation is shown on and
 * otherwise the shortcut read from voiceWritingShortcut, so a changed binding shows in both.
 */
#include "Norvelia/Editor/EditorVoiceWritingTexts.h"

#include "Norvelia/Kit/ShortcutText.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

QString voiceFooterButtonTitle(bool isDictationShownOn)
{
    if (isDictationShownOn)
        return u"语音中 · Esc"_s;
    return shortcutText(voiceWritingShortcut) + u" 语音"_s;
}

HoverHint::Spec voiceFooterHoverCard(bool isDictationShownOn)
{
    if (isDictationShownOn)
        return {u"退出语音写作"_s, u"结束实时听写并回到键盘输入"_s, u"Esc"_s, true};
    return {u"开启语音写作"_s, u"开启实时语音口述，单键 1 场景 · 2 动作 · A–F 切角色"_s,
            shortcutText(voiceWritingShortcut), true};
}

}
