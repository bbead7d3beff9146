// Walks a generated library of 20,000 files in 2,000 folders into its catalog and searches it once, against
// the floor of a plain recursive read of the same folders; then times a repeated search answered from the
// cached catalog through the library itself. Prints the times and the ratio to the floor. Then times the
// sidebar's main-thread share of showing a folder of 2,000 entries and a list of 1,000 search hits: the
// nodes, the model, the outline's layout and its first paint (offscreen unless a platform is chosen).

#include "Norvelia/Library/LibraryBookmarks.h"
#include "Norvelia/Library/LibraryCatalog.h"
#include "Norvelia/Library/LibraryFolderAccess.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Library/SidebarCellDelegate.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarOutlineView.h"
#include "Norvelia/Library/SidebarSearch.h"
#include "Norvelia/Platform/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

constexpr int topFolders = 20;
constexpr int foldersPerLevel = 10;
constexpr int filesPerFolder = 10;
const QString query = u"第5场"_s;

// The folders hold, in turn, Chinese and Latin manuscripts, text notes, a cover that is no manuscript and
// a hidden file.
void writeFolder(const QString& folder, int number)
{
    QDir().mkpath(folder);
    for (int index = 0; index < filesPerFolder; ++index) {
        QString name;
        switch (index % 5) {
        case 0:
            name = u"第%1场 %2.md"_s.arg(index).arg(number);
            break;
        case 1:
            name = u"Scene %1-%2.markdown"_s.arg(number).arg(index);
            break;
        case 2:
            name = u"笔记 %1.txt"_s.arg(number * filesPerFolder + index);
            break;
        case 3:
            name = u"cover %1.rtf"_s.arg(index);
            break;
        default:
            name = u".draft %1.md"_s.arg(index);
            break;
        }
        QFile file(folder + u'/' + name);
        file.open(QIODevice::WriteOnly);
    }
}

// The folder's name, hidden for every twentieth folder.
QString folderName(const QString& name, int number)
{
    return number % 20 == 19 ? u"."_s + name : name;
}

// 20 + 200 + 1,780 folders below the root, 10 files each.
const QString& libraryRoot()
{
    static QTemporaryDir folder;
    static const bool isWritten = [] {
        int number = 0;
        for (int top = 0; top < topFolders; ++top) {
            const QString topPath = folder.filePath(folderName(u"剧集 %1"_s.arg(top), number));
            writeFolder(topPath, number++);
            for (int middle = 0; middle < foldersPerLevel; ++middle) {
                const QString middlePath = topPath + u'/' + folderName(u"Act %1"_s.arg(middle), number);
                writeFolder(middlePath, number++);
                for (int bottom = 0; bottom < foldersPerLevel && number < 2000; ++bottom) {
                    writeFolder(middlePath + u'/' + folderName(u"场景 %1"_s.arg(bottom), number), number);
                    ++number;
                }
            }
        }
        return true;
    }();
    static const QString path = isWritten ? folder.path() : QString();
    return path;
}

void plainRecursiveRead(benchmark::State& state)
{
    const std::filesystem::path root(QFile::encodeName(libraryRoot()).toStdString());
    for (auto _ : state) {
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            files += entry.is_regular_file() ? 1 : 0;
        benchmark::DoNotOptimize(files);
    }
}

void catalogWalkAndSearch(benchmark::State& state)
{
    const LibraryFolderAccess access(libraryRoot(), LibraryBookmarks::system());
    const QUuid rootID = QUuid::createUuid();
    const CancellationCheck isNeverCancelled = [] { return false; };
    for (auto _ : state) {
        const Catalog catalog = buildCatalog(access, rootID, isNeverCancelled);
        const QList<LibraryEntry> found = matchCatalogs({catalog}, query, isNeverCancelled);
        benchmark::DoNotOptimize(found);
    }
}

void repeatedSearch(benchmark::State& state)
{
    const QTemporaryDir settingsFolder;
    LocalFolderLibrary library(
        Settings::inFile(settingsFolder.filePath(u"settings.ini"_s)), LibraryBookmarks::system(), false);
    library.addRoot(QUrl::fromLocalFile(libraryRoot()));
    const auto search = [&library] {
        QFutureWatcher<QList<LibraryEntry>> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(library.search(query));
        loop.exec();
        return watcher.future().result();
    };
    search();
    for (auto _ : state)
        benchmark::DoNotOptimize(search());
}

// A root and entries in one of its folders, sorted as a listing or a search sorts them; a listing holds a
// folder among every ten entries, a search files only.
struct SidebarEntries {
    LibraryRoot root {QUuid::createUuid(), u"剧本"_s, u"/tmp/剧本"_s};
    QList<LibraryEntry> entries;

    SidebarEntries(int count, bool hasFolders)
    {
        for (int index = 0; index < count; ++index) {
            const bool isFolder = hasFolders && index % 10 == 0;
            const QString name = isFolder ? u"分集 %1"_s.arg(index) : u"第%1场 雨夜.md"_s.arg(index);
            entries.append({root.id, *root.path + u"/章节/"_s + name, isFolder});
        }
        sortLibraryEntries(entries);
    }
};

// An outline of the sidebar's width and height, with the sidebar's model and cells.
struct SidebarOutline {
    SidebarModel model;
    SidebarCellDelegate delegate;
    SidebarOutlineView view;

    SidebarOutline()
    {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setHeaderHidden(true);
        view.setIndentation(13);
        view.resize(184, 560);
        view.show();
    }

    // Lays the rows out and paints the visible ones, as the first frame after a change does.
    void showRows()
    {
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
};

void sidebarShowsLargeFolder(benchmark::State& state)
{
    const SidebarEntries listing(2000, true);
    SidebarOutline outline;
    for (auto _ : state) {
        SidebarItems roots;
        roots.push_back(SidebarItem::makeRootItem(listing.root));
        outline.model.setRoots(std::move(roots));
        SidebarItem& root = *outline.model.roots().front();
        outline.view.expand(outline.model.indexOf(&root));
        SidebarItems children;
        children.reserve(size_t(listing.entries.size()));
        for (const LibraryEntry& entry : listing.entries)
            children.push_back(SidebarItem::makeEntryItem(entry, std::nullopt));
        outline.model.replaceChildren(root, std::move(children));
        outline.showRows();
    }
}

void sidebarShowsSearchHits(benchmark::State& state)
{
    const SidebarEntries found(1000, false);
    SidebarItems roots;
    roots.push_back(SidebarItem::makeRootItem(found.root));
    SidebarOutline outline;
    outline.model.setRoots(std::move(roots));
    for (auto _ : state) {
        outline.model.showResults(SidebarSearch::searchHits(found.entries, outline.model.roots()));
        outline.showRows();
    }
}

BENCHMARK(plainRecursiveRead)->Unit(benchmark::kMillisecond);
BENCHMARK(sidebarShowsLargeFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(sidebarShowsSearchHits)->Unit(benchmark::kMillisecond);
BENCHMARK(catalogWalkAndSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(repeatedSearch)->Unit(benchmark::kMillisecond);

// Keeps the real time of every run so the summary can set them side by side.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> milliseconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double floor = reporter.milliseconds["plainRecursiveRead"];
    const double walk = reporter.milliseconds["catalogWalkAndSearch"];
    const CancellationCheck isNeverCancelled = [] { return false; };
    const Catalog catalog =
        buildCatalog(LibraryFolderAccess(libraryRoot(), LibraryBookmarks::system()), QUuid(), isNeverCancelled);
    std::printf("\nLibrary: 2,000 folders, 20,000 files; %lld manuscripts outside hidden folders, %lld found by the search\n",
        static_cast<long long>(catalog.size()),
        static_cast<long long>(matchCatalogs({catalog}, query, isNeverCancelled).size()));
    std::printf("plain recursive read %.1f ms   catalog walk + search %.1f ms   ratio %.2f\n", floor, walk,
                floor > 0 ? walk / floor : 0.0);
    std::printf("repeated search from the cached catalog %.2f ms\n", reporter.milliseconds["repeatedSearch"]);
    std::printf("sidebar: a folder of 2,000 entries shown %.2f ms   1,000 search hits shown %.2f ms\n",
        reporter.milliseconds["sidebarShowsLargeFolder"], reporter.milliseconds["sidebarShowsSearchHits"]);
    benchmark::Shutdown();
    return 0;
}
