#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace Norvelia {

// The place of the library sidebar in the editor window: what the window asks of the sidebar and hears from
// it. Until the sidebar exists the window shows this empty column.
class LibraryPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 196;

    explicit LibraryPanel(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    // The author chose a manuscript file of a library folder.
    std::function<void(const QString& filePath)> onOpenFile;
    // The author asked for a new manuscript in a library folder.
    std::function<void(const QString& folderPath)> onNewFile;

    // Marks the file of the window's document (none: no file) as the active one.
    virtual void setActiveFile(const QString& filePath, [[maybe_unused]] bool force)
    {
        activeFile = filePath;
    }
    const QString& activeFilePath() const { return activeFile; }

private:
    QString activeFile;
};

// The place of the voice bar below the text: empty until voice writing exists.
class VoiceBarPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 68;

    explicit VoiceBarPanel(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
};

}
