#pragma once

#include "Kestrine/Voice/WhisperModelTier.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <array>

namespace Norvelia {

// One file of a model as the repository holds it: its name there, its size and the SHA-256 of its bytes
// (lower-case hex). A download or a model folder is trusted only when the file matches all three.
struct WhisperModelFile {
    QString name;
    qint64 size = 0;
    QByteArray sha256;
};

// The model of one tier: the folder it lives in below the models folder (the tier's variant name) and
// its ggml file.
struct WhisperModelEntry {
    QString variant;
    WhisperModelFile file;
};

// The offline models the program knows, one per tier, pinned by size and SHA-256, and where they are
// fetched. The program's own catalog names whisper.cpp's published ggml models; tests give their own.
struct WhisperModelCatalog {
    // By tier, in the tiers' order.
    std::array<WhisperModelEntry, Kestrine::allWhisperModelTiers.size()> entries;

    const WhisperModelEntry& entry(Kestrine::WhisperModelTier tier) const
    {
        return entries[std::size_t(tier)];
    }

    // Small quantised to 8 bits and Large-v3 Turbo quantised to 5 bits: each close to the size the tier's
    // title gives and as accurate in Chinese as the model in half precision.
    static WhisperModelCatalog standard();

    // The public repository of whisper.cpp's ggml models; a file is fetched from here + its name.
    static QUrl standardRepository();
};

}
