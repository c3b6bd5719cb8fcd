#pragma once
// What the program needs of X11 beyond the toolkit's own window handling.
// Each call does nothing on other platforms.
#include <QString>

class QWidget;

// Sets WM_NAME and _NET_WM_NAME to `title` as it is, an empty one included.
void SetX11TitleExactly(QWidget *window, const QString &title);

// Keeps a tool window out of the taskbar and the pager; called right after
// the window is shown.
void MarkX11ToolWindow(QWidget *window);

// The font settings among the display's X resources (the "Xft." lines of
// RESOURCE_MANAGER), which steer how the toolkit renders text.
QByteArray X11FontResources();
