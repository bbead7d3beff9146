#pragma once

#include "Norvelia/Document/DocumentMode.h"

#include <QString>

#include <functional>

namespace Norvelia {

// The name of the candidate-th new manuscript of the mode in a library folder, counting from 1:
// "未命名剧本.md", "未命名剧本 2.md", "未命名剧本 3.md" and so on ("未命名笔记…" for a note).
QString newLibraryFileName(DocumentMode mode, int candidate);

// The first candidate name that is not taken.
QString firstFreeLibraryFileName(DocumentMode mode, const std::function<bool(const QString& name)>& isTaken);

}
