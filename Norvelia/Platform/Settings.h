#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QLatin1StringView>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace Norvelia {

// The program's settings: the one place that knows where they are kept, their keys and the stored form of
// each value. Stores of their own (document modes, entity tags, voice preset, library roots) take their
// QSettings from here and keep no key of their own. Unreadable values read as absent, so every store falls
// back to its default silently. A plain value; any thread may open settings (each call its own QSettings).
class Settings {
public:
    // The keys, as stored. A version suffix marks a stored form that may change.
    static constexpr QLatin1StringView onboardingSeenKey {"Norvelia.OnboardingSeen.v08"};
    static constexpr QLatin1StringView fontScaleKey {"Norvelia.FontScale"};
    static constexpr QLatin1StringView documentModesKey {"Norvelia.DocumentModes.v1"};
    static constexpr QLatin1StringView entityTagsKey {"Norvelia.EntityTags.v1"};
    static constexpr QLatin1StringView voicePresetKey {"Norvelia.VoicePreset.v2"};
    static constexpr QLatin1StringView voiceEngineKindKey {"Norvelia.VoiceEngineKind.v1"};
    static constexpr QLatin1StringView whisperModelTierKey {"Norvelia.WhisperModelTier.v1"};
    // Followed by the model tier's raw value.
    static constexpr QLatin1StringView whisperModelFolderKeyPrefix {"Norvelia.WhisperModelFolder.v1."};
    static constexpr QLatin1StringView updateFeedUrlKey {"Norvelia.UpdateFeedURL"};
    static constexpr QLatin1StringView libraryBookmarksKey {"LocalFolderLibrary.Bookmarks.v1"};
    // The appearance the author picked over the desktop's: the raw value of an Appearance.
    static constexpr QLatin1StringView appearanceKey {"Norvelia.Appearance"};
    // The frame of the editor window closed last (QWidget::saveGeometry).
    static constexpr QLatin1StringView manuscriptWindowFrameKey {"Norvelia.ManuscriptWindow"};

    // The user's settings: organisation and application "Norvelia" in the user's configuration folder.
    Settings() = default;
    // Settings of their own in an INI file, for tests.
    static Settings inFile(const QString& filePath);

    // The settings, their file made (mode 0600, in folders made 0700 where missing) and kept the user's alone
    // before anyone writes through them.
    std::unique_ptr<QSettings> open() const;

    // A dictionary whose values are all strings; anything else reads as none.
    std::optional<QVariantMap> stringDictionary(QAnyStringView key) const;
    void setStringDictionary(QAnyStringView key, const QVariantMap& dictionary) const;

    // Bytes stored as they are (JSON records); anything but bytes reads as none.
    std::optional<QByteArray> data(QAnyStringView key) const;
    void setData(QAnyStringView key, const QByteArray& data) const;

    // A text value; anything else reads as none.
    std::optional<QString> text(QAnyStringView key) const;
    void setText(QAnyStringView key, const QString& text) const;

    // A yes-or-no value; anything but a stored boolean reads as false.
    bool flag(QAnyStringView key) const;
    void setFlag(QAnyStringView key, bool isSet) const;

    // Removes the key and its value.
    void remove(QAnyStringView key) const;

private:
    QString filePath;
};

}
