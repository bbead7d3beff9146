#include "Kestrine/Foundation/OnDemandModule.h"

#include <QFileInfo>
#include <QLibrary>

#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

namespace Kestrine::OnDemandModule {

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
    using Entry = const void* (*)();
    static std::mutex lock;
    static std::map<QString, const void*> tables;
    const std::lock_guard guard(lock);
    if (const auto found = tables.find(name); found != tables.end())
        return found->second;
    // Never unloaded: what it made may live until the program ends.
    QLibrary library(folder() + u"/"_s + name);
    const auto function = reinterpret_cast<Entry>(library.resolve(entry));
    const void* table = function ? function() : nullptr;
    if (table)
        tables.emplace(name, table);
    return table;
}

}
