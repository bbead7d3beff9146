#include "Release/ApplicationInfo.h"

#include <mutex>

namespace Kestrine::ApplicationInfo {

namespace {

struct BuildStore {
    std::mutex mutex;
    QString build;
};

BuildStore& store()
{
    static BuildStore shared;
    return shared;
}

}

void setBuild(const QString& build)
{
    const std::lock_guard lock(store().mutex);
    store().build = build;
}

QString build()
{
    const std::lock_guard lock(store().mutex);
    return store().build;
}

}
