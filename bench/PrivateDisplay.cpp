/*
 * Starts an Xvfb server, connects to it as an X client and listens on the root window for windows
 * being mapped. Each measurement empties the event queue, starts the program on this display and
 * waits for the next map event before killing it. If any step of the start-up fails, the
 * connection stays null and measurements give no value.
 */
#include "PrivateDisplay.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <cstdlib>
#include <poll.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int serverStartTimeoutMs = 10000;
constexpr int mapTimeoutMs = 60000;

}

PrivateDisplay::PrivateDisplay()
{
    // Xvfb picks a free display and writes its number to standard output once it accepts connections.
    server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s, u"-nolisten"_s,
                                u"tcp"_s});
    if (!server.waitForStarted(serverStartTimeoutMs))
        return;
    QDeadlineTimer deadline(serverStartTimeoutMs);
    // Output may arrive in pieces, so this waits for a whole line within one shared deadline.
    while (!server.canReadLine() && !deadline.hasExpired())
        server.waitForReadyRead(int(deadline.remainingTime()));
    const QByteArray number = server.readLine().trimmed();
    if (number.isEmpty())
        return;
    displayName = u":"_s + QString::fromLatin1(number);
    xcb_connection_t* opened = xcb_connect(displayName.toLatin1().constData(), nullptr);
    // xcb_connect() hands back an object even on failure, which must still be disconnected.
    if (xcb_connection_has_error(opened)) {
        xcb_disconnect(opened);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(opened)).data->root;
    // Reports maps of the root's direct children, the top-level windows, not of widgets nested
    // inside them.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(opened, root, XCB_CW_EVENT_MASK, &mask);
    connection = opened;
    discardEvents();
}

PrivateDisplay::~PrivateDisplay()
{
    if (connection)
        xcb_disconnect(connection);
    server.terminate();
    if (!server.waitForFinished(serverStartTimeoutMs))
        server.kill();
}

std::optional<double> PrivateDisplay::millisecondsToFirstMap(const QString& program, const QStringList& arguments)
{
    if (!connection)
        return std::nullopt;
    discardEvents();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, displayName);
    // Replaces a platform inherited from this process: an offscreen window would never map here.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    const bool isMapped = child.waitForStarted() && waitForMap(mapTimeoutMs);
    // Read before the kill, so that ending the program is not counted.
    const double milliseconds = clock.nsecsElapsed() / 1e6;

    child.kill();
    child.waitForFinished();
    return isMapped ? std::optional(milliseconds) : std::nullopt;
}

void PrivateDisplay::discardEvents()
{
    // Waiting for a reply makes the server handle all earlier requests first, and events sent
    // before the reply are queued by then.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        free(event);
}

bool PrivateDisplay::waitForMap(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    pollfd watched {.fd = xcb_get_file_descriptor(connection), .events = POLLIN, .revents = 0};
    while (!deadline.hasExpired()) {
        // Empties the queue before sleeping: xcb may already hold events in memory, for which
        // poll() would not wake.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks events sent by another client: 147 & 0x7f is 19, a map event.
            const bool isMap = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            free(event);
            if (isMap)
                return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        poll(&watched, 1, int(deadline.remainingTime()));
    }
    return false;
}
