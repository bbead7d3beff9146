#pragma once

#include "Kestrine/Foundation/Error.h"

namespace Norvelia {

// Why an offline model could not be downloaded or loaded. The description, shown to the author after
// "模型异常：", names what went wrong; the domain is "WhisperModelError" and the code the case's position.
class WhisperModelError : public Kestrine::Error {
public:
    enum class Case {
        // A file name from the model repository would leave the models folder.
        unsafeFileName,
        // The repository answered with a status other than 2xx; the detail is the status.
        httpStatus,
        // The transfer broke off; the detail is the network's own words.
        transferFailed,
        // The body ended before the file's known size, or went beyond it.
        sizeMismatch,
        // The file's SHA-256 is not the one known for it.
        checksumMismatch,
        // The model folder lacks its model file.
        missingFile,
        // whisper.cpp cannot load the file.
        unreadable,
        // The processor lacks an instruction set that whisper.cpp is built for; the detail names it.
        unsupportedProcessor,
    };

    explicit WhisperModelError(Case errorCase, const QString& detail = {});

    Case errorCase() const { return modelErrorCase; }

private:
    Case modelErrorCase;
};

}
