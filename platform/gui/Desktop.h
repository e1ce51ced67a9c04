// What the desktop tells about itself: screen and work-area rectangles (for placing popups, tips
// and the main window at absolute positions) and the double-click interval.
// Threading: user-interface thread only (they ask the GUI application object).
#pragma once

#include <cstdint>

#include "platform/gfx/Rect.h"

// The screen containing `near` (the primary one when no screen contains it), in screen pixels.
Rect GetScreenRect(Point near);
// The part of that screen not covered by panels and docks (the original platform's work area).
Rect GetWorkArea(Point near);
// The longest interval between two clicks of a double click, in milliseconds.
uint32_t GetDoubleClickTime();
// Whether the program runs on X11 (absolute window positions work) rather than Wayland.
bool IsX11Desktop();
