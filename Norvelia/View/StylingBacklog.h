#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QList>

#include <optional>

namespace Norvelia {

// The parts of a text that still wait for their look, as ranges of characters that move with the edits made
// while they wait. A large text is styled a slice at a time on the main thread's idle time; this remembers
// what is left.
class StylingBacklog {
public:
    bool isEmpty() const { return pending.isEmpty(); }
    // How many characters wait.
    qsizetype size() const;
    const QList<Kestrine::TextRange>& ranges() const { return pending; }

    void add(Kestrine::TextRange range);
    void remove(Kestrine::TextRange range);
    void clear() { pending.clear(); }

    // `removed` characters at `position` became `added` ones: what waits after the edit moves with it, and a
    // waiting range the edit reaches into still covers what replaced its characters.
    void noteEdit(qsizetype position, qsizetype removed, qsizetype added);

    // The first waiting part that ends after `position`, cut to start there at the earliest; the first
    // waiting part of all when none ends after it.
    std::optional<Kestrine::TextRange> nextFrom(qsizetype position) const;

private:
    // Sorted, neither overlapping nor touching.
    QList<Kestrine::TextRange> pending;
};

}
