#pragma once

#include "Kestrine/Foundation/Error.h"

#include <QHashFunctions>

namespace Kestrine {

// Why an export produced no file: the manuscript does not fit in one Word package, or no PDF could be
// written. The description is shown to the author unchanged; a detail, where known, says what stood in the
// way (a part of the program that cannot be loaded) in place of blaming the system.
class ManuscriptExportError : public Error {
public:
    enum class Case { tooLarge, cannotCreatePDF };

    explicit ManuscriptExportError(Case errorCase, const QString& detail = {});

    Case errorCase() const { return exportErrorCase; }

    bool operator==(const ManuscriptExportError& other) const { return exportErrorCase == other.exportErrorCase; }
    friend size_t qHash(const ManuscriptExportError& error, size_t seed = 0) noexcept
    {
        return ::qHash(static_cast<int>(error.exportErrorCase), seed);
    }

private:
    Case exportErrorCase;
};

}
