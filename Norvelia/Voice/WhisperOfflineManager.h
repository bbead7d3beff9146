#pragma once

#include "Kestrine/Voice/VoiceEngineKind.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/Voice/OfflineSpeechRecognizer.h"
#include "Norvelia/Voice/VoiceEngineModule.h"
#include "Norvelia/Voice/WhisperModelCatalog.h"
#include "Norvelia/Voice/WhisperModelCheck.h"
#include "Norvelia/Voice/WhisperModelStatus.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace Norvelia {

class WhisperModelDownload;

// The user's own folder of offline models: the data folder's "Norvelia/WhisperModels", or the private
// folder's "WhisperModels" when there is no data folder (never a shared temporary folder).
QString standardWhisperModelsFolder();

// What the offline model manager works with. The defaults are the program's own; tests give a settings
// file, a models folder, a catalog of their own models, a repository on 127.0.0.1, a recognizer, a hasher
// or a processor of their own.
struct WhisperOfflineServices {
    Settings settings;
    QString modelsFolder = standardWhisperModelsFolder();
    WhisperModelCatalog catalog = WhisperModelCatalog::standard();
    QUrl repository = WhisperModelCatalog::standardRepository();
    std::function<std::shared_ptr<OfflineSpeechRecognizer>(const QString& modelPath)> loadRecognizer =
        &VoiceEngineModule::loadRecognizer;
    std::function<QStringList()> missingInstructionSets = &VoiceEngineModule::missingInstructionSets;
    // Why the engine's module cannot be loaded; empty when it loads.
    std::function<QString()> engineLoadFailure = &VoiceEngineModule::loadFailure;
    // Hashes a model file that has no record of a passed check (on the worker thread).
    WhisperModelCheck::Hasher hashModel = &WhisperModelCheck::sha256;
};

// One transcription pass; cancelling it stops whisper.cpp at its next step. Its result handler still runs
// (with no text when it was stopped).
class OfflineTranscription {
public:
    void cancel() { isCancelledFlag = true; }
    bool isCancelled() const { return isCancelledFlag; }

private:
    std::atomic_bool isCancelledFlag = false;
};

// The offline Whisper engine of the whole program, made once and handed to what uses it: the engine kind and
// model tier the author chose, the model of that tier (downloaded on request into the models folder,
// checked, loaded once for every window), its status for display, and transcription of 16 kHz audio. Loading and transcribing run one at a time on
// a worker thread of their own; everything else, and every result, on the main thread.
//
// On a processor that cannot run whisper.cpp nothing is downloaded or loaded: the status says so instead.
//
// Only the newest download or load counts: starting another forgets the old one, whose late reports change
// nothing. A model folder that fails to load is forgotten, so that the next download fetches it again.
class WhisperOfflineManager : public QObject {
    Q_OBJECT

public:
    using TranscriptionHandler = std::function<void(std::optional<QString> text)>;

    // Fewer samples (0.25 s) are never transcribed.
    static constexpr std::size_t minimumSamples = 4000;

    // Reads the settings and, when the selected tier has a remembered folder, starts loading its model.
    explicit WhisperOfflineManager(WhisperOfflineServices services = {}, QObject* parent = nullptr);
    ~WhisperOfflineManager() override;

    // The stored choices; a missing or unknown stored value reads as defaultVoiceEngineKind and small.
    Kestrine::VoiceEngineKind selectedEngineKind() const;
    Kestrine::WhisperModelTier selectedTier() const;
    // A model is loaded and it is of the selected tier.
    bool isModelReady() const;

    // Why the offline models cannot run here, as the status that says so: the engine's module cannot be
    // loaded, or this processor lacks an instruction set the engine is built for; none when they can.
    std::optional<WhisperModelStatus> engineProblem() const;

    const WhisperModelStatus& status() const { return currentStatus; }
    QString statusText() const { return currentStatus.text(); }

    // Stores the kind; loads the selected model for whisperOffline.
    void setEngine(Kestrine::VoiceEngineKind kind);
    // Stores the tier; unless that tier's model is the loaded one, drops the loaded model and recomputes
    // the status. A download already running goes on.
    void setTier(Kestrine::WhisperModelTier tier);
    // Makes the selected tier's model available: loads it from its remembered folder, else from the folder a
    // download would fill when the author put the model there by hand, else downloads it and then loads it.
    void startDownload();
    // Loads the selected tier's model from its remembered folder.
    void loadSelectedModel();
    // Recomputes the status from the loaded model and the remembered folder, loading when there is one.
    void refreshStatus();

    // Transcribes the samples on the worker thread and hands the punctuated text (none for no model, too
    // few samples, a failure or nothing heard) to `handler` on the main thread, unless `receiver` is gone
    // by then.
    std::shared_ptr<OfflineTranscription> transcribe(std::vector<float> samples, bool finalize,
        QObject* receiver, TranscriptionHandler handler);

    // The models folder, created (owner-only) when missing; a failure to create it is left to the download.
    QString modelsDirectory() const;
    // The remembered folder of the tier, when it still exists as a folder.
    std::optional<QString> storedModelFolder(Kestrine::WhisperModelTier tier) const;

signals:
    // The engine kind or tier was set, or the status changed.
    void stateChanged();

private:
    void setStatus(const WhisperModelStatus& status);
    void cancelTask();
    bool reportsEngineProblem();
    void startLoad(Kestrine::WhisperModelTier tier, const QString& folder);
    void finishLoad(quint64 task, Kestrine::WhisperModelTier tier, const QString& folder,
        std::shared_ptr<OfflineSpeechRecognizer> recognizer, const QString& failure);
    QString folderKey(Kestrine::WhisperModelTier tier) const;
    QNetworkAccessManager& network();

    const WhisperOfflineServices services;
    std::shared_ptr<OfflineSpeechRecognizer> offlineRecognizer;
    std::optional<Kestrine::WhisperModelTier> loadedTier;
    WhisperModelStatus currentStatus;

    // The current download or load; a report of an older task is dropped.
    quint64 currentTask = 0;
    QPointer<WhisperModelDownload> download;
    // The last folder whose model failed to load: a model put there by hand is then not tried again.
    QString refusedFolder;
    QNetworkAccessManager* networkAccess = nullptr;

    // Loads and transcriptions, one at a time. Stops whisper.cpp when the manager goes.
    QThreadPool worker;
    const std::shared_ptr<std::atomic_bool> isShuttingDown = std::make_shared<std::atomic_bool>(false);
};

}
