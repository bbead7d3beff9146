#pragma once

#include "Kestrine/Voice/VoiceSlot.h"

#include <QList>

namespace Norvelia {

// The number each slot of a list is shown with when it has no name of its own: character slots are
// counted 1, 2, 3 ... among themselves, every other slot takes its position plus one. Scene "1", action
// "2", characters "A" and "B" thus get 1, 2, 1, 2.
QList<qint64> slotFallbackIndices(const QList<Kestrine::VoiceSlot>& voiceSlots);

}
