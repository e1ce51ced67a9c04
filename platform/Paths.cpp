// The program's folders and path rules over POSIX calls: user data, companion and temporary
// folders from the environment, private temporary folders, and path text rules on both
// separators. Free functions, safe from any thread.
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Text.h"

namespace {

// Unset and empty variables both give an empty string, so callers can chain their fallbacks with a
// single emptiness test.
std::u16string Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? FromNativePath(v) : std::u16string();
}

// An empty base stays empty, so a missing data folder never turns into a path rooted at "/". An
// empty name returns the base unchanged, with no trailing separator.
std::u16string WithName(std::u16string base, std::u16string_view name) {
    if (base.empty()) return base;
    if (!name.empty()) {
        base += u'/';
        base += name;
    }
    return base;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

std::string NativePath(std::u16string_view path) { return Utf16ToUtf8(path); }
std::u16string FromNativePath(std::string_view path) { return Utf8ToUtf16(path); }

// The first non-empty source wins, in the order APPDATA, XDG_DATA_HOME, HOME. For example,
// HOME=/home/a with the other two unset gives "/home/a/.local/share".
std::u16string AppDataBase() {
    if (auto v = Env("APPDATA"); !v.empty()) return v;
    if (auto v = Env("XDG_DATA_HOME"); !v.empty()) return v;
    if (auto v = Env("HOME"); !v.empty()) return v + u"/.local/share";
    return {};
}

// The program's subfolder is added first, then the name. For example, base "/d" and name "x.ini"
// give "/d/LoxanRadio/x.ini", and an empty name gives "/d/LoxanRadio".
std::u16string AppDataPath(std::u16string_view name) {
    const std::u16string base = AppDataBase();
    return base.empty() ? base : WithName(base + u"/LoxanRadio", name);
}

std::u16string CompanionDataPath(std::u16string_view name) {
    const std::u16string base = AppDataBase();
    return base.empty() ? base : WithName(base + u"/Loxan8", name);
}

std::u16string TempFilePath(std::u16string_view name) {
    std::u16string dir = Env("TMPDIR");
    if (dir.empty()) dir = u"/tmp";
    // The folder must be a directory that this process can read, write and enter. Otherwise the
    // empty result tells callers such as MakePrivateTempFolder that no temporary folder is usable.
    if (!IsDirectory(dir) || access(NativePath(dir).c_str(), R_OK | W_OK | X_OK) != 0) return {};
    if (!IsSeparator(dir.back())) dir += u'/';
    // Only the folder part is measured, after its separator: "/tmp" becomes "/tmp/", which is 5
    // units. The appended name is not counted.
    if (dir.size() > 259) return {};
    return dir + std::u16string(name);
}

std::u16string MakePrivateTempFolder(std::u16string_view prefix) {
    // mkdtemp replaces the trailing "XXXXXX" in place, so the name goes last. An empty pattern
    // means TempFilePath refused the folder.
    const std::u16string pattern = TempFilePath(std::u16string(prefix) + u"XXXXXX");
    if (pattern.empty()) return {};
    std::string native = NativePath(pattern);
    // mkdtemp writes the generated name into `native` and creates the folder with mode 0700. It
    // returns null when the folder cannot be made.
    if (!mkdtemp(native.data())) return {};
    return FromNativePath(native);
}
std::u16string CompanionPackageFile() { return CompanionDataPath() + u"//AppStore/24/radio_resource.zip"; }
std::u16string CompanionPackageFolder() { return CompanionDataPath() + u"//AppStore/24/radio_resource"; }

std::u16string MusicFolder() {
    if (auto v = Env("XDG_MUSIC_DIR"); !v.empty()) return v;
    if (auto v = Env("HOME"); !v.empty()) return v + u"/Music";
    return {};
}

std::u16string ProgramFilePath() {
    char buf[4096];
    // readlink does not add a terminator, so the returned length bounds the string. One byte of
    // the buffer is held back. An error (-1) or empty result gives "".
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    return n > 0 ? FromNativePath(std::string_view(buf, static_cast<size_t>(n))) : std::u16string();
}

std::u16string ProgramFolder() { return ParentPath(ProgramFilePath()); }

namespace {
// "<prefix>/bin/" and "<prefix>/bin" both give "<prefix>".
std::u16string PrefixOf(std::u16string_view programFolder) {
    while (programFolder.size() > 1 && IsSeparator(programFolder.back())) programFolder.remove_suffix(1);
    // Stripping keeps at least one character, so "/" stays "/". Its parent is "", which makes the
    // installed resource path "/share/loxanradio".
    return ParentPath(programFolder);
}
}  // namespace

std::u16string ResourceFolderOf(std::u16string_view programFolder) {
    std::u16string beside(programFolder);
    while (beside.size() > 1 && IsSeparator(beside.back())) beside.pop_back();
    // The program's own folder wins whenever it holds skin/ or data/. If it does not, and the
    // installed folder does not exist either, it is still returned, so callers always get a path.
    if (IsDirectory(JoinPath(beside, u"skin")) || IsDirectory(JoinPath(beside, u"data"))) return beside;
    const std::u16string installed = PrefixOf(programFolder) + u"/share/loxanradio";
    return IsDirectory(installed) ? installed : beside;
}

std::u16string ResourceFolder() { return ResourceFolderOf(ProgramFolder()); }

std::u16string EngineFolderOf(std::u16string_view programFolder) {
    return PrefixOf(programFolder) + u"/lib/loxanradio";
}

bool PathExists(std::u16string_view path) {
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0;
}

bool IsDirectory(std::u16string_view path) {
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(std::u16string_view path) {
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Parents are made first by recursion. For "/x/y" with neither existing, ParentPath("/x") is "",
// so recursion stops there, then "/x" and "/x/y" are created. An existing path succeeds only if it
// is a directory.
bool EnsureDirectory(std::u16string_view path) {
    if (path.empty()) return false;
    if (PathExists(path)) return IsDirectory(path);
    const std::u16string parent = ParentPath(path);
    if (!parent.empty() && parent != path && !EnsureDirectory(parent)) return false;
    if (parent == path) return false;
    if (mkdir(NativePath(path).c_str(), 0755) == 0) return true;
    // Another thread or process may create the folder between the check and mkdir. EEXIST is
    // accepted only when the path is a directory.
    return errno == EEXIST && IsDirectory(path);
}

bool RemoveDirectoryTree(std::u16string_view path) {
    if (path.empty()) return true;
    std::error_code ec;
    // remove_all reports no error for a path that does not exist, which is why a missing path
    // counts as success.
    std::filesystem::remove_all(std::filesystem::path(NativePath(path)), ec);
    return !ec;
}

bool DeleteFileAt(std::u16string_view path) { return unlink(NativePath(path).c_str()) == 0; }

bool MoveFileTo(std::u16string_view from, std::u16string_view to) {
    return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

// Either separator counts. "a/b\c" gives "a/b", "/x" gives "", and "name" gives "".
std::u16string ParentPath(std::u16string_view path) {
    const size_t pos = path.find_last_of(u"/\\");
    return pos == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, pos));
}

std::u16string FileNameOf(std::u16string_view path) {
    const size_t pos = path.find_last_of(u"/\\");
    return std::u16string(pos == std::u16string_view::npos ? path : path.substr(pos + 1));
}

std::u16string ExtensionOf(std::u16string_view path) {
    const std::u16string name = FileNameOf(path);
    // The dot is searched in the file name only. "dir.d/file" gives "", "a.tar.gz" gives "gz", and
    // ".bashrc" gives "bashrc".
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    // An empty folder yields the name alone. A trailing separator of either kind is kept rather
    // than doubled.
    if (!out.empty() && !IsSeparator(out.back())) out += u'/';
    out += name;
    return out;
}
