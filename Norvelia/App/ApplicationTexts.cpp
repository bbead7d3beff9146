/*
 * Builds the alerts and the draft question as plain values; showing them is left to the prompter.
 * Shortcut names are made from key combinations by one helper, so all of them are written the same
 * way, and draft tooltips are cut by leadingCharacters.
 */
#include "Norvelia/App/ApplicationTexts.h"

#include "Kestrine/Release/ApplicationInfo.h"
#include "Norvelia/Kit/ShortcutText.h"

#include <QKeySequence>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia::ApplicationTexts {

namespace {

constexpr int draftToolTipCharacters = 120;

QString keys(QKeyCombination combination)
{
    return shortcutText(QKeySequence(combination));
}

}

QString leadingCharacters(const QString& text, int count)
{
    // Counts grapheme clusters, not UTF-16 units, so the cut never splits a surrogate pair or
    // parts a letter from its combining mark. For "e", U+0301, "x" and a count of 1, the first
    // boundary is at 2 and both units of the accented letter stay.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (int taken = 0; taken < count; ++taken) {
        // No boundary is left, so the text has fewer clusters than asked for: "abc" with a count
        // of 5 reaches 1, 2 and 3, then gets -1. A count of zero skips the loop and gives an empty
        // text.
        if (characters.toNextBoundary() == -1)
            return text;
    }
    return text.left(characters.position());
}

ApplicationAlert keysAlert()
{
    // The empty strings become blank lines between the sections once the lines are joined.
    const QStringList lines {
        u"【大屏、双页与沉浸模式】"_s,
        keys(Qt::CTRL | Qt::Key_Backslash)
            + u" 沉浸专注模式（自动隐去侧栏与工具条 + 柔焦聚光 + 42% 打字机居中）"_s,
        keys(Qt::CTRL | Qt::Key_D) + u" 双页连续写作（左页自然接续右页） · "_s
            + keys(Qt::CTRL | Qt::SHIFT | Qt::Key_D) + u" 切换书页连流／独立对照"_s,
        keys(Qt::CTRL | Qt::Key_Plus) + u" / "_s + keys(Qt::CTRL | Qt::Key_Minus) + u" / "_s
            + keys(Qt::CTRL | Qt::Key_0) + u" 调整阅读字号 · "_s + keys(Qt::CTRL | Qt::Key_BracketLeft)
            + u" 左栏 · "_s + keys(Qt::CTRL | Qt::Key_BracketRight) + u" 右栏 · "_s + keys(Qt::CTRL | Qt::Key_E)
            + u" 写作/代码"_s,
        QString(),
        u"【语音极速写作】"_s,
        u"点击底部任意头像，或按 "_s + keys(Qt::CTRL | Qt::Key_R) + u" 直接进入语音写作。"_s,
        u"语音中：单键 1 场景 · 2 动作 · A–F 切角色 · 空格暂停 · 回车换行 · Esc 退出。"_s,
        keys(Qt::CTRL | Qt::Key_Comma) + u" 自定义角色与头像（右键头像可换图）。"_s,
        QString(),
        u"【段落与排版】"_s,
        keys(Qt::CTRL | Qt::Key_1) + u"–"_s + keys(Qt::CTRL | Qt::Key_6) + u"\u3000场景、动作、人物、台词、指示、转场。"_s,
        u"回车 智能接写 · Tab 切换格式 · @ 选人物 · "_s + keys(Qt::CTRL | Qt::Key_B) + u" 加粗 · "_s
            + keys(Qt::CTRL | Qt::Key_Slash) + u" 备注。"_s,
    };
    return {.message = u"写作快捷键"_s, .informativeText = lines.join(u'\n'), .buttons = {u"好"_s}};
}

ApplicationAlert aboutAlert()
{
    return {
        .message = u"诺维澜笺"_s,
        .informativeText = u"版本 "_s + ApplicationInfo::version() + u"（Build "_s + ApplicationInfo::build()
            + u"）\n轻量、离线、开口即写的剧本编辑器"_s,
        .buttons = {u"好"_s},
    };
}

ApplicationAlert noRecoveryCopiesAlert(const std::optional<QString>& readWarning)
{
    // The title depends on the warning being present, not on its text: a failed read must not be
    // reported as having no drafts.
    return {
        .message = readWarning ? u"恢复副本暂时无法打开"_s : u"没有待找回的草稿"_s,
        .informativeText = readWarning.value_or(u"异常退出后保留下来的文稿会列在这里。"_s),
        .buttons = {u"好"_s},
    };
}

RecoveryChoice recoveryChoice(const QList<DraftRecord>& copies, const std::optional<QString>& readWarning)
{
    RecoveryChoice choice {
        .alert = {
            .message = u"找回本地草稿"_s,
            .informativeText = u"选择一份草稿，打开后可以另存为剧本。"_s + (readWarning ? u"\n"_s + *readWarning : QString()),
            .buttons = {u"打开副本"_s, u"取消"_s},
        },
        .items = {},
    };
    for (const DraftRecord& copy : copies) {
        // One item for each copy, none skipped or sorted, so the index the author picks is also
        // the index in `copies`.
        choice.items.append({
            .title = copy.name() + u"\u3000"_s + copy.updatedAt().toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s),
            .toolTip = leadingCharacters(copy.text(), draftToolTipCharacters),
        });
    }
    return choice;
}

}
