// The desktop shell: open a web page or folder with the user's default application (xdg-open),
// show a file selected in the file manager (FileManager1 over D-Bus, else its folder is opened),
// move files to the freedesktop trash, and write the desktop shortcut (.desktop file).
// Nothing here waits for the launched program; it runs detached from the player.
// Threading: free functions, safe from any thread (they read the environment on each call).
#pragma once

#include <string>
#include <string_view>

// Opens a URL or a local path with the default application. LOXANRADIO_OPEN_COMMAND replaces
// "xdg-open" (tests). False when the program cannot be started.
bool ShellOpen(std::u16string_view target);
// Asks the file manager to show `file` selected; when no file manager answers on the session bus
// the folder holding the file is opened instead. False when nothing could be started.
bool ShowInFileManager(std::u16string_view file);
// Moves a file or folder into the user's trash (or the trash of the volume it lives on) with the
// information the desktop's trash view needs to restore it. False, with errno's text in *error,
// when it could not be moved; the file is then unchanged.
bool MoveToTrash(std::u16string_view path, std::u16string* error = nullptr);
// The user's desktop folder: XDG_DESKTOP_DIR, the "user-dirs.dirs" entry, else ~/Desktop.
std::u16string DesktopFolder();
// Writes `file` as an executable launcher for `program` with `name` and `icon`; false on failure.
bool WriteDesktopShortcut(std::u16string_view file, std::u16string_view name, std::u16string_view program,
                          std::u16string_view icon);
