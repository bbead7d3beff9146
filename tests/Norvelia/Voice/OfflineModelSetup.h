#pragma once

#include "Norvelia/Platform/Settings.h"
#include "Norvelia/Voice/WhisperModelCatalog.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <memory>

namespace VoiceTestSupport {

using namespace Qt::StringLiterals;

// A private world for an offline model manager: a settings file, a models folder and a catalog, all in a
// temporary folder, with model files that the test writes itself.
class OfflineModelSetup {
public:
    OfflineModelSetup() = default;
    // With the engine kind stored, as tests whose fakes stand for that engine need it.
    explicit OfflineModelSetup(Kestrine::VoiceEngineKind chosen)
    {
        settings.setText(Norvelia::Settings::voiceEngineKindKey, Kestrine::voiceEngineKindRawValue(chosen));
    }

    QTemporaryDir folder;
    Norvelia::Settings settings = Norvelia::Settings::inFile(folder.filePath(u"settings.ini"_s));
    Norvelia::WhisperModelCatalog catalog = Norvelia::WhisperModelCatalog::standard();

    QString modelsFolder() const { return folder.filePath(u"WhisperModels"_s); }

    QString variantFolder(Kestrine::WhisperModelTier tier) const
    {
        return modelsFolder() + u'/' + catalog.entry(tier).variant;
    }

    // Makes `bytes` the tier's known model: the catalog pins its size and SHA-256 under `fileName`.
    void pinModel(Kestrine::WhisperModelTier tier, const QByteArray& bytes, const QString& fileName = u"model.bin"_s)
    {
        catalog.entries[std::size_t(tier)].file = {fileName, bytes.size(),
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
    }

    // Pins the bytes, writes them into the tier's folder and remembers that folder, as a finished download
    // leaves them.
    void installModel(Kestrine::WhisperModelTier tier, const QByteArray& bytes, const QString& fileName = u"model.bin"_s)
    {
        pinModel(tier, bytes, fileName);
        QDir().mkpath(variantFolder(tier));
        QFile file(variantFolder(tier) + u'/' + fileName);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        settings.setText(folderKey(tier), variantFolder(tier));
    }

    QString folderKey(Kestrine::WhisperModelTier tier) const
    {
        return Norvelia::Settings::whisperModelFolderKeyPrefix + Kestrine::whisperModelTierRawValue(tier);
    }

    void choose(Kestrine::VoiceEngineKind kind, Kestrine::WhisperModelTier tier = Kestrine::WhisperModelTier::small)
    {
        settings.setText(Norvelia::Settings::voiceEngineKindKey, Kestrine::voiceEngineKindRawValue(kind));
        settings.setText(Norvelia::Settings::whisperModelTierKey, Kestrine::whisperModelTierRawValue(tier));
    }

    // The manager's services in this world; the recognizer loader is the real one unless given, and the
    // engine's module is not asked for with a loader of the test's.
    Norvelia::WhisperOfflineServices services(
        std::function<std::shared_ptr<Norvelia::OfflineSpeechRecognizer>(const QString&)> loader = {}) const
    {
        Norvelia::WhisperOfflineServices result;
        result.settings = settings;
        result.modelsFolder = modelsFolder();
        result.catalog = catalog;
        if (loader) {
            result.loadRecognizer = std::move(loader);
            result.engineLoadFailure = [] { return QString(); };
        }
        return result;
    }

    // A manager whose loads hand out `recognizer`; waits until its first load (if any) has ended.
    std::unique_ptr<Norvelia::WhisperOfflineManager> managerWith(
        std::shared_ptr<Norvelia::OfflineSpeechRecognizer> recognizer) const
    {
        auto manager = std::make_unique<Norvelia::WhisperOfflineManager>(
            services([recognizer](const QString&) { return recognizer; }));
        waitWhileLoading(*manager);
        return manager;
    }

    // Waits while the manager checks or loads a model.
    static bool waitWhileLoading(const Norvelia::WhisperOfflineManager& manager)
    {
        return QTest::qWaitFor([&] { return !manager.status().isPreparing(); }, 20000);
    }
};

}
