// Launching the desktop's programs detached (double fork, so no child is left to reap), the
// freedesktop trash (files/ and info/*.trashinfo, home trash or the volume's .Trash-<uid>), and
// desktop entries. Runs on whichever thread calls it.
#include "platform/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace {
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// Starts argv detached; true when the program could be started.
bool SpawnDetached(const std::vector<std::string>& argv) {
    // The pipe is close-on-exec. A successful exec in the grandchild closes its write end, and a
    // failed exec writes one byte before exiting.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]), close(fds[1]);
        return false;
    }
    if (child == 0) {
        setsid();
        // The intermediate child exits at once, so the parent's waitpid returns quickly. The
        // grandchild, already in a new session, is no longer this process's child to reap.
        if (fork() != 0) _exit(0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        const char failed = 1;
        [[maybe_unused]] ssize_t n = write(fds[1], &failed, 1);
        // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent.
        _exit(127);
    }
    // The parent must close its own write end. Otherwise the read below would never see
    // end-of-file after a successful exec.
    close(fds[1]);
    waitpid(child, nullptr, 0);
    char failed = 0;
    // The pipe closes on a successful exec; one byte means exec failed.
    const bool started = read(fds[0], &failed, 1) != 1;
    close(fds[0]);
    return started;
}

std::string OpenCommand() { return EnvOr("LOXANRADIO_OPEN_COMMAND", "xdg-open"); }

// file:// URI of an absolute path, every byte outside the unreserved set and "/" escaped.
std::string FileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Absolute(const std::string& path) {
    // A relative path is joined to the working directory. If getcwd fails, the path is returned
    // unchanged, and an empty path stays empty.
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    return getcwd(cwd, sizeof(cwd)) ? std::string(cwd) + "/" + path : path;
}

std::string Parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // "a" gives ".", "/a" gives "/", and "/a/b" gives "/a".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeDirs(const std::string& dir, mode_t mode) {
    if (dir.empty()) return false;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Missing parents are created first, with mode 0700. EEXIST from mkdir is accepted so that
    // concurrent creation still succeeds.
    if (!MakeDirs(Parent(dir), 0700) && Parent(dir) != dir) return false;
    return mkdir(dir.c_str(), mode) == 0 || errno == EEXIST;
}

// The mount point holding `path`: the highest ancestor on the same device.
std::string TopDir(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    std::string dir = Parent(path);
    // The walk climbs while the parent is on the same device as `path`. For "/mnt/usb/m/x.mp3" on
    // a volume mounted at "/mnt/usb", it stops at "/mnt/usb". An unreadable path gives "".
    for (;;) {
        const std::string up = Parent(dir);
        struct stat up_st;
        if (dir == "/" || stat(up.c_str(), &up_st) != 0 || up_st.st_dev != st.st_dev) return dir;
        dir = up;
    }
}

std::string DeletionDate() {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char buf[32];
    // Local time to the second, with no zone suffix.
    strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

// Moves `path` into trash folder `trash` (files/ and info/ inside). 0 or an errno value.
int TrashInto(const std::string& trash, const std::string& path, const std::string& info_path) {
    const std::string files = trash + "/files", info = trash + "/info";
    if (!MakeDirs(files, 0700) || !MakeDirs(info, 0700)) return errno ? errno : EACCES;
    std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    // For "song.mp3", the stem is "song" and the extension ".mp3". For ".hidden", the dot at 0
    // makes the whole name the stem. Candidates run "song.mp3", "song.2.mp3", "song.3.mp3", and so
    // on.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    // The info file is made first and exclusively: it reserves the name in the trash.
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        const std::string info_file = info + "/" + candidate + ".trashinfo";
        const int fd = open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        std::string encoded = FileUri(info_path).substr(7);
        const std::string text = "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + DeletionDate() + "\n";
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        // Renaming across file systems fails with EXDEV, which MoveToTrash uses to switch to the
        // volume's trash. On any failure, the info file is removed so the name is no longer
        // reserved.
        if (written && rename(path.c_str(), (files + "/" + candidate).c_str()) == 0) return 0;
        const int err = written ? errno : EIO;
        unlink(info_file.c_str());
        return err;
    }
    return EEXIST;
}
}  // namespace

bool ShellOpen(std::u16string_view target) {
    if (target.empty()) return false;
    // The target is passed as one argument, never through a shell. "Started" means only that the
    // opener could be exec'd.
    return SpawnDetached({OpenCommand(), Utf16ToUtf8(target)});
}

bool ShowInFileManager(std::u16string_view file) {
    const std::string path = Absolute(Utf16ToUtf8(file));
    if (path.empty()) return false;
    // The shell gets the values as positional parameters, never inside the script text.
    const std::string script =
        "dbus-send --session --print-reply --reply-timeout=3000 --dest=org.freedesktop.FileManager1 "
        "/org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems \"array:string:$1\" string: "
        ">/dev/null 2>&1 || exec \"$2\" \"$3\"";
    // "sh" becomes $0, so $1 is the file URI, $2 the opener and $3 the parent folder. If dbus-send
    // fails, the shell replaces itself with the opener on the parent folder.
    return SpawnDetached({"/bin/sh", "-c", script, "sh", FileUri(path), OpenCommand(), Parent(path)});
}

bool MoveToTrash(std::u16string_view path16, std::u16string* error) {
    const std::string path = Absolute(Utf16ToUtf8(path16));
    struct stat st;
    // lstat lets a symbolic link itself be trashed even when its target is missing.
    int err = lstat(path.c_str(), &st) == 0 ? 0 : errno;
    if (err == 0) {
        const std::string home_trash = EnvOr("XDG_DATA_HOME", EnvOr("HOME", "") + "/.local/share") + "/Trash";
        err = TrashInto(home_trash, path, path);
        if (err == EXDEV) {
            // Another volume: its own trash, with the path relative to its top folder.
            const std::string top = TopDir(path);
            // The Path entry is relative to the volume's top folder. With top "/mnt/usb",
            // "/mnt/usb/m/x.mp3" gives "m/x.mp3". With top "/", only the leading slash is dropped.
            const std::string relative = path.substr(top == "/" ? 1 : top.size() + 1);
            err = TrashInto(top + "/.Trash-" + std::to_string(getuid()), path, relative);
        }
    }
    // Both a failed lstat and a failed trash move report their errno text.
    if (err != 0 && error) *error = Utf8ToUtf16(std::strerror(err));
    return err == 0;
}

std::u16string DesktopFolder() {
    if (const char* v = std::getenv("XDG_DESKTOP_DIR"); v && *v) return Utf8ToUtf16(v);
    const std::string home = EnvOr("HOME", "");
    // Checked after XDG_DESKTOP_DIR: the user-dirs file under XDG_CONFIG_HOME, else ~/.config. The
    // first usable entry wins.
    std::ifstream dirs(EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        if (line.rfind("XDG_DESKTOP_DIR=", 0) != 0) continue;
        std::string value = line.substr(16);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // "$HOME" is expanded only at the start. Values that are still not absolute are skipped,
        // and "home/Desktop" is the last fallback.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return Utf8ToUtf16(value);
    }
    return Utf8ToUtf16(home + "/Desktop");
}

bool WriteDesktopShortcut(std::u16string_view file, std::u16string_view name, std::u16string_view program,
                          std::u16string_view icon) {
    const std::string path = Utf16ToUtf8(file);
    // Exec quoting of the desktop entry format: the program in double quotes, \ " ` $ escaped.
    std::string exec = "\"";
    for (char c : Utf16ToUtf8(program)) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') exec += "\\\\";
        exec += c;
    }
    exec += "\"";
    std::ostringstream text;
    // The %F field code lets the desktop pass the chosen files to the program.
    text << "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" << Utf16ToUtf8(name) << "\nExec=" << exec
         << " %F\nIcon=" << Utf16ToUtf8(icon) << "\nTerminal=false\nCategories=AudioVideo;Audio;Player;\n";
    if (!MakeDirs(Parent(path), 0755)) return false;
    // Writing a temporary sibling, then chmod and rename, makes the entry appear only once
    // complete and executable. On failure, the temporary file is removed.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text.str();
        if (!out.flush()) return false;
    }
    if (chmod(tmp.c_str(), 0755) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}
