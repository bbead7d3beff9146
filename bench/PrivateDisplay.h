#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

struct xcb_connection_t;

// An X server of the benchmark's own (Xvfb, no window manager) that times a program from its start to the
// first window it maps: the whole process, its loading and linking included, as the author waits for it.
// Every program is timed the same way, without any help from the program itself.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Whether the server runs and its window maps are watched.
    bool isReady() const { return connection != nullptr; }

    // Starts the program on this display and ends it as soon as it maps its first top-level window; none
    // when it does not map one within a minute or the display is not ready.
    std::optional<double> millisecondsToFirstMap(const QString& program, const QStringList& arguments);

private:
    // Reads every event the server has sent so far, so that none left from an earlier program counts.
    void discardEvents();
    bool waitForMap(int timeoutMs);

    QProcess server;
    QString displayName;
    xcb_connection_t* connection = nullptr;
};
