/*
 * Keeps a speech model loaded for the tier chosen in the settings and transcribes samples with it.
 * A model comes from its remembered folder, from a folder filled by hand, or from a download, and
 * each of these ways leads through startLoad to finishLoad. Checking, loading and transcribing run
 * on a single worker thread, which posts its results back as queued calls, so the status and the
 * recognizer change only in the manager's own thread. The number currentTask ties results to the
 * request that caused them; those with an older number are dropped.
 */
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include "Kestrine/Diagnostics/PrivateFolder.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"
#include "Kestrine/Voice/VoiceLexicon.h"
#include "Norvelia/Voice/WhisperModelCheck.h"
#include "Norvelia/Voice/WhisperModelDownload.h"
#include "Norvelia/Voice/WhisperModelError.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Download progress as shown: never 0 (the download has begun) and never 1 (the model still has to load).
double shownProgress(double fraction)
{
    // For example, 0.004 is shown as 0.01, 0.5 stays, and 1.0 becomes 0.99.
    return fraction <= 0.01 ? 0.01 : std::min(fraction, 0.99);
}

}

QString standardWhisperModelsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return PrivateFolder::location() + u"/WhisperModels"_s;
    return data + u"/Norvelia/WhisperModels"_s;
}

WhisperOfflineManager::WhisperOfflineManager(WhisperOfflineServices services, QObject* parent)
    : QObject(parent)
    , services(std::move(services))
{
    // One thread makes jobs take turns, so a transcription waits for a load queued before it, and
    // two transcriptions never run at once.
    worker.setMaxThreadCount(1);
    refreshStatus();
}

// The flag is raised first so that a transcription under way can stop early. The wait is needed
// because jobs on the worker still use this object; calls they have queued to it are discarded
// when it is destroyed.
WhisperOfflineManager::~WhisperOfflineManager()
{
    *isShuttingDown = true;
    cancelTask();
    worker.waitForDone();
}

VoiceEngineKind WhisperOfflineManager::selectedEngineKind() const
{
    const std::optional<QString> stored = services.settings.text(Settings::voiceEngineKindKey);
    return stored ? voiceEngineKindFromRawValue(*stored).value_or(defaultVoiceEngineKind) : defaultVoiceEngineKind;
}

WhisperModelTier WhisperOfflineManager::selectedTier() const
{
    const std::optional<QString> stored = services.settings.text(Settings::whisperModelTierKey);
    return stored ? whisperModelTierFromRawValue(*stored).value_or(WhisperModelTier::small) : WhisperModelTier::small;
}

bool WhisperOfflineManager::isModelReady() const
{
    return offlineRecognizer && loadedTier == selectedTier();
}

QString WhisperOfflineManager::folderKey(WhisperModelTier tier) const
{
    return Settings::whisperModelFolderKeyPrefix + whisperModelTierRawValue(tier);
}

// A remembered folder that has since been deleted counts as none. Whether the model inside is
// intact is found out later, when it is loaded.
std::optional<QString> WhisperOfflineManager::storedModelFolder(WhisperModelTier tier) const
{
    const std::optional<QString> folder = services.settings.text(folderKey(tier));
    if (!folder || folder->isEmpty() || !QFileInfo(*folder).isDir())
        return std::nullopt;
    return folder;
}

QString WhisperOfflineManager::modelsDirectory() const
{
    try {
        FileOperations::makeOwnerOnlyFolder(services.modelsFolder);
    } catch (const Error&) {
        // The download reports the folder it cannot write.
    }
    return services.modelsFolder;
}

void WhisperOfflineManager::setStatus(const WhisperModelStatus& status)
{
    if (status == currentStatus)
        return;
    currentStatus = status;
    emit stateChanged();
}

void WhisperOfflineManager::setEngine(VoiceEngineKind kind)
{
    services.settings.setText(Settings::voiceEngineKindKey, voiceEngineKindRawValue(kind));
    // Emitted here because the engine kind is not part of the status, so setStatus would not
    // announce the change.
    emit stateChanged();
    if (kind == VoiceEngineKind::whisperOffline)
        loadSelectedModel();
}

void WhisperOfflineManager::setTier(WhisperModelTier tier)
{
    // The setting is written first because refreshStatus reads the tier back from it. With Small
    // loaded, choosing Turbo drops the recognizer and then loads Turbo or shows it as not
    // downloaded.
    services.settings.setText(Settings::whisperModelTierKey, whisperModelTierRawValue(tier));
    if (!(offlineRecognizer && loadedTier == tier)) {
        offlineRecognizer.reset();
        loadedTier.reset();
        refreshStatus();
    }
    emit stateChanged();
}

// More than a query: when a folder is remembered for the tier but its model is not loaded, this
// starts the load.
void WhisperOfflineManager::refreshStatus()
{
    const WhisperModelTier tier = selectedTier();
    if (offlineRecognizer && loadedTier == tier) {
        setStatus(WhisperModelStatus::ready(tier));
        return;
    }
    if (!storedModelFolder(tier)) {
        setStatus(WhisperModelStatus::notDownloaded());
        return;
    }
    setStatus(WhisperModelStatus::loading());
    loadSelectedModel();
}

void WhisperOfflineManager::loadSelectedModel()
{
    const WhisperModelTier tier = selectedTier();
    if (offlineRecognizer && loadedTier == tier) {
        setStatus(WhisperModelStatus::ready(tier));
        return;
    }
    const std::optional<QString> folder = storedModelFolder(tier);
    if (!folder) {
        setStatus(WhisperModelStatus::notDownloaded());
        return;
    }
    setStatus(WhisperModelStatus::loading());
    // Must come before startLoad, which takes the current task number for its results. After it,
    // the number would make the new load look outdated.
    cancelTask();
    startLoad(tier, *folder);
}

// Tries the cheapest source first: a model already loaded, then the remembered folder, then one
// placed by hand, and the network last.
void WhisperOfflineManager::startDownload()
{
    const WhisperModelTier tier = selectedTier();
    if (offlineRecognizer && loadedTier == tier) {
        setStatus(WhisperModelStatus::ready(tier));
        return;
    }
    cancelTask();
    // Asked before anything is fetched, since no model could run while the engine has a problem.
    if (reportsEngineProblem())
        return;
    setStatus(WhisperModelStatus::downloading(0.01));
    const QString models = modelsDirectory();

    if (const std::optional<QString> folder = storedModelFolder(tier)) {
        setStatus(WhisperModelStatus::loading());
        startLoad(tier, *folder);
        return;
    }
    const WhisperModelEntry& entry = services.catalog.entry(tier);
    // Without a connection the author may put the model where a download would, then ask again; it is checked
    // like any model before it loads. One that failed is fetched anew, which replaces it.
    const QString placedFolder = models + u'/' + entry.variant;
    if (placedFolder != refusedFolder && QFileInfo(placedFolder + u'/' + entry.file.name).isFile()) {
        setStatus(WhisperModelStatus::loading());
        startLoad(tier, placedFolder);
        return;
    }
    // Clearing this gives files placed by hand another chance if the coming download fails.
    refusedFolder.clear();

    const quint64 task = currentTask;
    download = new WhisperModelDownload(network(), services.repository, models, entry.variant, {entry.file}, this);
    connect(download, &WhisperModelDownload::progressChanged, this, [this, task, tier](double fraction) {
        // A download the author has moved away from (another tier) shows nothing.
        if (task == currentTask && tier == selectedTier())
            setStatus(WhisperModelStatus::downloading(shownProgress(fraction)));
    });
    // Shared by both unsuccessful endings. It runs inside a signal of the download, so the object
    // is deleted later rather than at once.
    const auto endWith = [this, task](const WhisperModelStatus& status) {
        if (task != currentTask)
            return;
        download->deleteLater();
        download = nullptr;
        setStatus(status);
    };
    connect(download, &WhisperModelDownload::failed, this,
        [endWith](const QString& description) { endWith(WhisperModelStatus::error(description)); });
    connect(download, &WhisperModelDownload::repositoryUnreachable, this,
        [endWith](const QString& description) { endWith(WhisperModelStatus::offline(description)); });
    connect(download, &WhisperModelDownload::finished, this, [this, task, tier](const QString& folder) {
        // Stored before the checks below, so that a complete model is found again even when the
        // author has moved to another tier.
        services.settings.setText(folderKey(tier), folder);
        if (task != currentTask)
            return;
        download->deleteLater();
        download = nullptr;
        // The author chose another tier meanwhile: that tier's status stands; this model loads when its
        // tier is chosen again.
        if (tier != selectedTier())
            return;
        setStatus(WhisperModelStatus::loading());
        startLoad(tier, folder);
    });
}

// Raising the number is what outdates a load, as the worker cannot be interrupted in it: a load
// started as task 4 still runs to its end, but finishLoad drops its result once currentTask is 5.
// A download, in contrast, is stopped and its files are removed.
void WhisperOfflineManager::cancelTask()
{
    ++currentTask;
    if (download) {
        download->cancel();
        download->deleteLater();
        download = nullptr;
    }
}

// An engine that cannot load is reported as unavailable, a processor lacking instruction sets as
// an error. The engine is asked first, so its failure hides the other.
std::optional<WhisperModelStatus> WhisperOfflineManager::engineProblem() const
{
    // No model is at fault then, and downloading one again would not help.
    if (const QString failure = services.engineLoadFailure(); !failure.isEmpty())
        return WhisperModelStatus::unavailable(u"离线语音引擎无法载入："_s + failure);
    const QStringList missing = services.missingInstructionSets();
    if (missing.isEmpty())
        return std::nullopt;
    return WhisperModelStatus::error(
        WhisperModelError(WhisperModelError::Case::unsupportedProcessor, missing.join(u"、"_s)).description());
}

bool WhisperOfflineManager::reportsEngineProblem()
{
    const std::optional<WhisperModelStatus> problem = engineProblem();
    if (problem)
        setStatus(*problem);
    return problem.has_value();
}

void WhisperOfflineManager::startLoad(WhisperModelTier tier, const QString& folder)
{
    // The folder stays remembered: its model is sound, only the engine cannot run here.
    if (reportsEngineProblem())
        return;
    const quint64 task = currentTask;
    // The file entry and both functions are copied into the job, so the worker does not reach into
    // services.
    const WhisperModelFile file = services.catalog.entry(tier).file;
    const auto load = services.loadRecognizer;
    const auto hash = services.hashModel;
    worker.start([this, task, tier, folder, file, load, hash] {
        // The number is compared when the call arrives in the manager's thread, not when it is
        // posted, because the task may be cancelled in between.
        const auto showStatus = [this, task](const WhisperModelStatus& status) {
            QMetaObject::invokeMethod(
                this, [this, task, status] { if (task == currentTask) setStatus(status); }, Qt::QueuedConnection);
        };
        std::shared_ptr<OfflineSpeechRecognizer> recognizer;
        QString failure;
        try {
            const QString path = folder + u'/' + file.name;
            // Hashing a model takes seconds, so the author sees how far it has come; a recorded model loads
            // at once. Only whole percents that rise are shown: a large model is read in hundreds of pieces.
            int shownPercent = -1;
            // The count starts at -1 so that 0 percent is shown too. After 0.371 has shown 37,
            // 0.376 is still 37 and is skipped, and 0.382 shows 38.
            WhisperModelCheck::checkFile(path, file, hash, [&](double fraction) {
                const int percent = int(std::clamp(fraction, 0.0, 1.0) * 100);
                if (percent <= shownPercent)
                    return;
                shownPercent = percent;
                showStatus(WhisperModelStatus::verifying(percent / 100.0));
            });
            // Again after a check; the status stands unchanged when there was none.
            showStatus(WhisperModelStatus::loading());
            recognizer = load(path);
        } catch (const Error& error) {
            failure = error.description();
        }
        // Queued calls from one thread to one object arrive in order, so this result follows the
        // loading status posted above and is not overwritten by it.
        QMetaObject::invokeMethod(
            this, [=, this] { finishLoad(task, tier, folder, recognizer, failure); }, Qt::QueuedConnection);
    });
}

void WhisperOfflineManager::finishLoad(quint64 task, WhisperModelTier tier, const QString& folder,
    std::shared_ptr<OfflineSpeechRecognizer> recognizer, const QString& failure)
{
    if (task != currentTask)
        return;
    if (recognizer) {
        // A model the author put in place counts from now on as if it had been downloaded.
        services.settings.setText(folderKey(tier), folder);
        offlineRecognizer = std::move(recognizer);
        loadedTier = tier;
        setStatus(WhisperModelStatus::ready(tier));
        return;
    }
    // Forgotten, so that retrying downloads the model again instead of loading the same broken folder.
    if (services.settings.text(folderKey(tier)) == folder)
        services.settings.remove(folderKey(tier));
    // Together with the forgotten setting this steers the next startDownload past both folder
    // checks and on to a new download. Without it, a broken model placed by hand would be loaded
    // and refused again and again.
    refusedFolder = folder;
    setStatus(WhisperModelStatus::error(failure));
}

// Returns a handle through which the caller can cancel. The handler is called later in the
// manager's thread, with no value when there is no model, too little sound or no text, and not at
// all once the receiver is gone.
std::shared_ptr<OfflineTranscription> WhisperOfflineManager::transcribe(std::vector<float> samples, bool finalize,
    QObject* receiver, TranscriptionHandler handler)
{
    auto pass = std::make_shared<OfflineTranscription>();
    const QPointer<QObject> target(receiver);
    if (!offlineRecognizer || samples.size() < minimumSamples) {
        // Queued even though the answer is known, so that the handler does not run before the
        // caller holds the returned pass.
        QMetaObject::invokeMethod(
            this, [target, handler] { if (target) handler(std::nullopt); }, Qt::QueuedConnection);
        return pass;
    }
    // The job holds its own share of the recognizer, so a change of tier that resets the member
    // does not pull it away mid-run.
    worker.start([this, recognizer = offlineRecognizer, samples = std::move(samples), finalize, pass, target, handler,
                     isShuttingDown = isShuttingDown] {
        std::optional<QString> text;
        const std::function<bool()> isCancelled = [&] { return pass->isCancelled() || *isShuttingDown; };
        // A pass cancelled while it waited in the queue skips recognition, yet its handler is
        // still told that there is no text.
        if (!isCancelled()) {
            const std::optional<QStringList> texts = recognizer->transcribe(samples, isCancelled);
            // The pieces are joined without a separator, and a result of nothing but blanks counts
            // as no text.
            const QString joined = texts ? texts->join(QString()).trimmed() : QString();
            if (!joined.isEmpty())
                text = VoiceLexicon::punctuateChinese(joined, finalize);
        }
        QMetaObject::invokeMethod(
            this, [target, handler, text] { if (target) handler(text); }, Qt::QueuedConnection);
    });
    return pass;
}

QNetworkAccessManager& WhisperOfflineManager::network()
{
    // Made on first need, so a manager that never downloads has none; as its parent, the manager
    // also deletes it.
    if (!networkAccess)
        networkAccess = new QNetworkAccessManager(this);
    return *networkAccess;
}

}
