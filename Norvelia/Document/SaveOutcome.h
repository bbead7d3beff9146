#pragma once

#include "Kestrine/Foundation/Error.h"

#include <optional>

namespace Norvelia {

// How a save ended: written, given up by the author (a cancelled location prompt, which records nothing),
// failed with an error that the author is shown, or held back because another program changed the file
// since the document last read or wrote it.
struct SaveOutcome {
    enum class Kind { saved, cancelled, failed, changedOnDisk };

    Kind kind;
    // Present for a failure only.
    std::optional<Kestrine::Error> error;

    static SaveOutcome saved() { return {Kind::saved, std::nullopt}; }
    static SaveOutcome cancelled() { return {Kind::cancelled, std::nullopt}; }
    static SaveOutcome failed(const Kestrine::Error& error) { return {Kind::failed, error}; }
    static SaveOutcome changedOnDisk() { return {Kind::changedOnDisk, std::nullopt}; }
};

}
