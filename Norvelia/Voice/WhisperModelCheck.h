#pragma once

#include "Voice/WhisperModelCatalog.h"

#include <QString>

namespace Norvelia {

// Checks a model file on disk before whisper.cpp reads it: whisper.cpp stops the whole program on some
// damaged files, so only a file of the known size and SHA-256 is ever loaded.
namespace WhisperModelCheck {

// Throws WhisperModelError when the file is missing, has another size or another SHA-256.
void checkFile(const QString& path, const WhisperModelFile& expected);

}

}
