#pragma once

#include "Kestrine/Voice/WhisperModelTier.h"

#include <QString>

namespace Norvelia {

// Where the offline model stands, as the slot configuration shows it. Two statuses are equal when their
// kinds and payloads are.
struct WhisperModelStatus {
    enum class Kind {
        // A download runs; `progress` is 0.01 to 0.99.
        downloading,
        // A model of `tier` is loaded.
        ready,
        // The last download or load failed; `message` says why.
        error,
        // The last download could not reach the model repository; `message` says what the author can do.
        offline,
        // The offline engine itself cannot be loaded, whatever the model; `message` says what is missing.
        unavailable,
        // No model folder is known for the selected tier.
        notDownloaded,
        // A model is being loaded from its folder.
        loading,
        // A model file with no record of a passed check is being hashed before it loads; `progress` is the
        // part hashed, 0 to 1.
        verifying,
    };

    Kind kind = Kind::notDownloaded;
    double progress = 0;
    Kestrine::WhisperModelTier tier = Kestrine::WhisperModelTier::small;
    QString message;

    static WhisperModelStatus downloading(double progress) { return {Kind::downloading, progress, {}, {}}; }
    static WhisperModelStatus ready(Kestrine::WhisperModelTier tier) { return {Kind::ready, 0, tier, {}}; }
    static WhisperModelStatus error(const QString& message) { return {Kind::error, 0, {}, message}; }
    static WhisperModelStatus offline(const QString& message) { return {Kind::offline, 0, {}, message}; }
    static WhisperModelStatus unavailable(const QString& message) { return {Kind::unavailable, 0, {}, message}; }
    static WhisperModelStatus notDownloaded() { return {}; }
    static WhisperModelStatus loading() { return {Kind::loading, 0, {}, {}}; }
    static WhisperModelStatus verifying(double progress) { return {Kind::verifying, progress, {}, {}}; }

    // A download, check or load runs, after which the model is ready or the status says why not.
    bool isPreparing() const { return kind == Kind::downloading || kind == Kind::loading || kind == Kind::verifying; }

    // The text shown for the status: "正在下载离线模型 37%…", "正在校验离线模型 37%…", "已就绪 · Small 本机离线", ...
    QString text() const;

    friend bool operator==(const WhisperModelStatus& left, const WhisperModelStatus& right);
};

}
