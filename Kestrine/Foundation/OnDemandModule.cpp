/*
 * Loads shared libraries from a folder found relative to the running program and hands out the
 * pointer each one's entry function returns. Both load and loadFailure go through loaded, which
 * keeps successful results under one lock. A failure is not kept, so the next call for that module
 * tries the file again.
 */
#include "Kestrine/Foundation/OnDemandModule.h"

#include <QFileInfo>
#include <QLibrary>

#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

namespace Kestrine::OnDemandModule {

namespace {

struct Outcome {
    const void* table = nullptr;
    QString failure;
};

QString moduleFileName(const QString& name)
{
    return name + u".so"_s;
}

Outcome loadOnce(const QString& name, const char* entry)
{
    using Entry = const void* (*)();
    const QString path = folder() + u"/"_s + moduleFileName(name);
    if (!QFileInfo::exists(path))
        return {nullptr, u"找不到程序组件 "_s + moduleFileName(name) + u"（查找位置："_s + folder() + u"）"_s};
    // Never unloaded: what it made may live until the program ends.
    QLibrary library(path);
    if (!library.load())
        return {nullptr, u"无法载入程序组件 "_s + path + u"："_s + library.errorString()};
    const auto function = reinterpret_cast<Entry>(library.resolve(entry));
    if (!function)
        return {nullptr, u"程序组件 "_s + path + u" 缺少入口 "_s + QString::fromLatin1(entry)};
    const void* table = function();
    if (!table)
        return {nullptr, u"程序组件 "_s + path + u" 未能启动"_s};
    return {table, {}};
}

Outcome loaded(const QString& name, const char* entry)
{
    // Held through the whole load, so two threads cannot both run a module's entry. The entry must
    // not call back into load, since this mutex is not recursive.
    static std::mutex lock;
    static std::map<QString, const void*> tables;
    const std::lock_guard guard(lock);
    // The name alone is the key: a module already loaded answers its first table, whatever entry
    // is asked for.
    if (const auto found = tables.find(name); found != tables.end())
        return {found->second, {}};
    Outcome outcome = loadOnce(name, entry);
    if (outcome.table)
        tables.emplace(name, outcome.table);
    return outcome;
}

}

QString folder()
{
    // Tests and benchmarks load the modules too, so the folder follows whichever program runs.
    static const QString path =
        QFileInfo(QFileInfo(u"/proc/self/exe"_s).canonicalPath() + u"/" NORVELIA_MODULES_FROM_PROGRAM ""_s)
            .absoluteFilePath();
    return path;
}

const void* load(const QString& name, const char* entry)
{
    return loaded(name, entry).table;
}

QString loadFailure(const QString& name, const char* entry)
{
    return loaded(name, entry).failure;
}

}
