#pragma once

#include "Document/DocumentFileWriter.h"

namespace Norvelia {

// The writer of the program: the bytes go to a temporary file beside the target, which then replaces the
// target in one rename, so a failed or interrupted save never leaves half a manuscript behind.
class AtomicFileWriter final : public DocumentFileWriter {
public:
    std::optional<Kestrine::FileStamp> write(const QString& path, const QByteArray& bytes) override;
};

}
