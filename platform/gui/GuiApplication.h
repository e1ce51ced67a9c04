// The GUI application object and the loop integration: Qt runs inside our message loop's waits.
// Threading: user-interface thread only (the thread that first calls EnsureGuiApplication).
#pragma once

// Creates the Qt application object when none exists yet (start-up may have made its own).
void EnsureGuiApplication();

// Chooses X11 (XWayland on a Wayland session) when QT_QPA_PLATFORM is unset and an X display is
// there: skinned windows and popups place themselves at absolute screen positions, which Wayland
// refuses to ordinary windows. Call before the application object is made.
void SelectDisplayBackend();

// Makes the calling thread's message waits run Qt's event loop (input, painting, Qt timers), so
// our queues and Qt's events are served by one loop; a post from another thread wakes it.
// Nested loops (modal dialogs, menus) keep working: each wait processes Qt events re-entrantly.
void InstallQtPump();
