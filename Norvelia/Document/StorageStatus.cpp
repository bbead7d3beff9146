#include "Norvelia/Document/StorageStatus.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// A trouble with the file, then where the author's text is kept instead. Without a copy the text is only in
// the window: the author must see that the copy failed, and why.
QString withCopyState(const QString& trouble, const StorageState& state)
{
    if (state.draftRevision == state.revision)
        return trouble + u" · 恢复副本已存"_s;
    if (state.draftFailure)
        return trouble + u" · 恢复副本写入失败 · "_s + *state.draftFailure;
    return trouble;
}

}

QString storageStatusText(const StorageState& state)
{
    const bool isCopied = state.draftRevision == state.revision;
    // A failure is newer than the outside change it stands beside: finding an outside change clears the
    // failure before it, so a failure that remains came from the author's answer to it.
    if (state.saveFailure && isCopied)
        return u"原稿保存失败，恢复副本已存 · "_s + *state.saveFailure;
    if (state.saveFailure)
        return u"原稿保存失败 · "_s + *state.saveFailure;
    if (state.isOutsideChangePending && state.diskRevision != state.revision)
        return withCopyState(u"文件已被其他程序改动，未覆盖"_s, state);
    // Autosave does not write it again; the author's own save does.
    if (state.isFileGone)
        return withCopyState(u"文件已被删除或移走"_s, state);
    if (state.draftFailure)
        return u"恢复副本写入失败 · "_s + *state.draftFailure;
    if (state.diskRevision == state.revision) {
        if (state.isUntitled)
            return u"未命名"_s;
        return state.hasCleanupFailure ? u"已存到文件 · 旧恢复副本待清理"_s : u"已存到文件"_s;
    }
    if (isCopied)
        return state.isUntitled ? u"未命名 · 恢复副本已存"_s : u"原稿待存 · 恢复副本已存"_s;
    return state.isUntitled ? u"未命名 · 已编辑"_s : u"原稿待存"_s;
}

QString outsideChangeQuestionDetail(const StorageState& state)
{
    static const QString choice = u"要保留你的版本，还是重新载入磁盘上的文件？重新载入后，“撤销”可以退回你的版本。"_s;
    if (state.draftRevision == state.revision)
        return u"磁盘上的文件没有被覆盖。你的版本已存为恢复副本，在你下次保存这份文稿之前一直保留。"_s + choice;
    if (state.draftFailure)
        return u"磁盘上的文件没有被覆盖，但你的版本没能存为恢复副本（%1），目前只在这个窗口里。"_s.arg(
                   *state.draftFailure)
            + choice;
    return u"磁盘上的文件没有被覆盖，你的版本在这个窗口里。"_s + choice;
}

}
