#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace Kestrine {

// The text form of the UUIDs that name and guard recovery drafts: written as 36 upper-case characters
// (8-4-4-4-12 hexadecimal digits), read back in either letter case but in no other shape (no braces, no
// URN prefix), so a file name and the id inside the file compare as the same value.
namespace UuidText {

QString upperCase(const QUuid& uuid);

std::optional<QUuid> parse(QStringView text);

}

}
