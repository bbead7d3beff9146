/*
 * Numbers the slots in one pass, with a running count that only character slots advance, so the
 * result has one entry per slot in the same order.
 */
#include "Norvelia/Voice/SlotFallbackIndex.h"

using namespace Kestrine;

namespace Norvelia {

QList<qint64> slotFallbackIndices(const QList<VoiceSlot>& voiceSlots)
{
    QList<qint64> indices;
    indices.reserve(voiceSlots.size());
    qint64 characters = 0;
    for (qsizetype position = 0; position < voiceSlots.size(); ++position) {
        if (voiceSlots[position].kind() == VoiceSlotKind::character)
            indices.append(++characters);
        else
            indices.append(position + 1);
    }
    return indices;
}

}
