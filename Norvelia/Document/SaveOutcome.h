#pragma once

#include "Error.h"

#include <optional>

// How a save ended: written, given up by the author (a cancelled location prompt, which records nothing),
// or failed with an error that the author is shown.
struct SaveOutcome {
    enum class Kind { saved, cancelled, failed };

    Kind kind;
    // Present for a failure only.
    std::optional<Error> error;

    static SaveOutcome saved() { return {Kind::saved, std::nullopt}; }
    static SaveOutcome cancelled() { return {Kind::cancelled, std::nullopt}; }
    static SaveOutcome failed(const Error& error) { return {Kind::failed, error}; }
};
