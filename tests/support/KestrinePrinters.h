/*
 * Overloads that GoogleTest finds by argument-dependent lookup, so each stands in the namespace of
 * the type it prints. The printers for lines and bounds build their output from those for roles,
 * strings and ranges.
 */
#pragma once

// Readable failure messages for Qt strings and the script model's values.

#include "Kestrine/Screenplay/LineClassifier.h"
#include "Kestrine/Screenplay/ScriptLine.h"

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(QStringView text, std::ostream* out)
{
    PrintTo(text.toString(), out);
}

namespace Kestrine {

inline void PrintTo(LineRole role, std::ostream* out)
{
    *out << lineRoleRawValue(role).toStdString();
}

inline void PrintTo(const TextRange& range, std::ostream* out)
{
    *out << '{' << range.location << ", " << range.length << '}';
}

inline void PrintTo(const LineBounds& bounds, std::ostream* out)
{
    *out << "full ";
    PrintTo(bounds.full, out);
    *out << " body ";
    PrintTo(bounds.body, out);
}

inline void PrintTo(const ScriptLine& line, std::ostream* out)
{
    PrintTo(line.role, out);
    *out << ' ';
    // The overloads of this namespace hide the global ones in ordinary lookup; the string printer
    // is found through its argument's type.
    PrintTo(line.content, out);
    *out << " range ";
    PrintTo(line.range, out);
    *out << " body ";
    PrintTo(line.bodyRange, out);
}

namespace Screenplay {

inline void PrintTo(const MarkedLine& line, std::ostream* out)
{
    Kestrine::PrintTo(line.role, out);
    *out << ' ';
    ::PrintTo(line.content, out);
}

}

}
