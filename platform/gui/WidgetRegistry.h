// Inside the GUI layer only: which Qt widget stands for which window handle (native windows,
// dialogs and their controls, hosted edits), so that the handle functions of Window.h reach them.
// Threading: user-interface thread only.
#pragma once

#include "platform/Message.h"

class QWidget;

// Binds (widget non-null) or unbinds (nullptr) a handle of the calling thread.
void BindWidget(HWND hwnd, QWidget* widget);
QWidget* WidgetOf(HWND hwnd);
// The handle a widget is bound to, or nullptr.
HWND HandleOf(const QWidget* widget);
