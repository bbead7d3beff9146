#include "Norvelia/Document/StorageStatus.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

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
        return isCopied ? u"文件已被其他程序改动，未覆盖 · 恢复副本已存"_s : u"文件已被其他程序改动，未覆盖"_s;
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

}
