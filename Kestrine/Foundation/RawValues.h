#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace Kestrine {

// Raw values of enumerations: the fixed name of each case, by which the case is stored and exchanged. An
// enumeration keeps a constant table with one entry per case in declaration order; an entry has at least
// the members `value` (the case) and `rawValue`, and may carry more of what belongs to the case. Since
// entry i is case i, looking up a case is an index; reading a name back is an exact, case-sensitive match.
namespace RawValues {

template <typename Enum>
struct Name {
    Enum value;
    const char16_t* rawValue;
};

// For a static_assert on a table whose size is the number of cases: true when entry i is case i and every
// entry has a raw value, so an entry out of order or left out does not compile.
template <typename Entry, std::size_t count>
constexpr bool isInDeclarationOrder(const std::array<Entry, count>& table)
{
    for (std::size_t index = 0; index < count; ++index) {
        if (static_cast<std::size_t>(table[index].value) != index || table[index].rawValue == nullptr)
            return false;
    }
    return true;
}

template <typename Entry, std::size_t count>
const Entry& entry(const std::array<Entry, count>& table, decltype(Entry::value) value)
{
    return table[static_cast<std::size_t>(value)];
}

template <typename Entry, std::size_t count>
QString rawValue(const std::array<Entry, count>& table, decltype(Entry::value) value)
{
    return QString::fromUtf16(entry(table, value).rawValue);
}

// The case whose raw value is exactly `rawValue`, or none.
template <typename Entry, std::size_t count>
std::optional<decltype(Entry::value)> fromRawValue(const std::array<Entry, count>& table, QStringView rawValue)
{
    for (const Entry& candidate : table) {
        if (rawValue == QStringView(candidate.rawValue))
            return candidate.value;
    }
    return std::nullopt;
}

}

}
