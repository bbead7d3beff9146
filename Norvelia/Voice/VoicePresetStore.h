#pragma once

#include "Kestrine/Voice/VoicePreset.h"
#include "Norvelia/Platform/Settings.h"

#include <QObject>

namespace Norvelia {

// Keeps the author's voice preset in the settings as its compact JSON bytes. It caches nothing: every load
// reads the settings afresh, and every save tells the open windows through `changed` to load again. A
// preset that is missing, unreadable or without slots loads as the built-in one, silently; the stored
// value stays as it is until the next save. The program makes one for all its windows. Main thread only.
class VoicePresetStore : public QObject {
    Q_OBJECT

public:
    explicit VoicePresetStore(Settings settings = {}, QObject* parent = nullptr);

    Kestrine::VoicePreset loadPreset() const;

    // Stores the preset in place of the previous one.
    void savePreset(const Kestrine::VoicePreset& preset);

signals:
    // After every save.
    void changed();

private:
    const Settings settings;
};

}
