/*
 * Talks to the X server over the toolkit's own xcb connection to write window titles, read font
 * resources and ask the window manager for window states. Every public function first obtains that
 * connection and returns early without it. The two that change a window also need its native
 * window to exist already, and flush at the end because xcb buffers requests.
 */
#include "X11Window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>

namespace {

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    // The 0 makes the server create an atom that doesn't exist yet; the call then waits for a
    // round trip.
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

} // namespace

void SetX11TitleExactly(QWidget *window, const QString &title)
{
    xcb_connection_t *c = x11Connection();
    // Without this test, winId() would create the native window as a side effect.
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const QByteArray utf8 = title.toUtf8();
    const xcb_atom_t utf8String = internAtom(c, "UTF8_STRING");
    // Format 8 counts the length in bytes, with no terminator, so an empty title writes a property
    // of length zero.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, internAtom(c, "_NET_WM_NAME"), utf8String, 8,
                        uint32_t(utf8.size()), utf8.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, utf8String, 8, uint32_t(utf8.size()),
                        utf8.constData());
    xcb_flush(c);
}

QByteArray X11FontResources()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return QByteArray();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The length is in four-byte units, so 1 << 20 reads up to 4 MiB.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 20), nullptr);
    if (!reply)
        return QByteArray();
    // Copies the bytes, since the value lies inside the reply freed next.
    const QByteArray all(static_cast<const char *>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    free(reply);
    QByteArray fonts;
    for (const QByteArray &line : all.split('\n')) {
        if (line.startsWith("Xft."))
            fonts += line + '\n';
    }
    return fonts;
}

void MarkX11ToolWindow(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return;
    // Compared as a whole because Qt::Tool shares bits with Qt::Dialog and Qt::Popup.
    if ((window->windowFlags() & Qt::WindowType_Mask) != Qt::Tool)
        return;
    // Sent right after the map request, so the window manager applies it as
    // soon as it manages the window.
    const xcb_window_t id = xcb_window_t(window->winId());
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = internAtom(c, "_NET_WM_STATE");
    event.data.data32[0] = 1; // add
    event.data.data32[1] = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    event.data.data32[2] = internAtom(c, "_NET_WM_STATE_SKIP_PAGER");
    event.data.data32[3] = 1; // from an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Window managers listen on the root window with these masks; the window concerned is named
    // inside the event.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}
