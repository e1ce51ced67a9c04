// Zip unpacking for the resource packages, on the UI thread or the package unpacking thread:
// every entry lands inside the target folder, and nothing is written through a link that is
// already there (a planted link cannot redirect a write).
#include "storage/UnzipToFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Trace.h"

namespace {

constexpr size_t kBlockSize = 65536;
constexpr unsigned long kUtf8NameFlag = 1u << 11;

// Closes the archive on every path out of UnzipToFolder.
class ArchiveHandle {
public:
    explicit ArchiveHandle(unzFile f) : file_(f) {}
    ~ArchiveHandle() {
        if (file_) unzClose(file_);
    }
    ArchiveHandle(const ArchiveHandle&) = delete;
    ArchiveHandle& operator=(const ArchiveHandle&) = delete;
    unzFile get() const { return file_; }

private:
    unzFile file_;
};

// An entry name is safe when it is relative and none of its parts is "..". A drive letter
// ("C:...") counts as absolute, as it would on the system the packages are made on.
bool IsSafeEntryName(std::u16string_view name) {
    if (name.empty() || name.front() == u'/') return false;
    if (name.size() >= 2 && name[1] == u':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(u'/', start);
        if (end == std::u16string_view::npos) end = name.size();
        if (name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

// Makes `folder` + "/" + `relative` one part after the other; an existing part must be a real
// folder, never a link (lstat), so that no write goes through a link someone planted.
bool MakeFoldersNoLinks(const std::u16string& folder, std::u16string_view relative) {
    std::u16string path = folder;
    struct stat top;
    if (lstat(NativePath(folder).c_str(), &top) != 0 && errno == ENOENT && !EnsureDirectory(folder)) return false;
    size_t start = 0;
    for (;;) {
        struct stat st;
        const std::string native = NativePath(path);
        if (lstat(native.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
        } else if (errno != ENOENT || (mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) ||
                   lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return false;
        }
        if (start >= relative.size()) return true;
        size_t end = relative.find(u'/', start);
        if (end == std::u16string_view::npos) end = relative.size();
        if (end > start) path = JoinPath(path, relative.substr(start, end - start));
        start = end + 1;
    }
}

// Copies the current entry into `path` (created, or truncated when it is a plain file; a link
// there is refused); false when any byte could not be read or written.
bool WriteCurrentEntry(unzFile zip, const std::u16string& path) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    const int fd = open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    std::vector<char> block(kBlockSize);
    while (ok) {
        const int n = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (size_t done = 0; ok && done < static_cast<size_t>(n);) {
            const ssize_t w = write(fd, block.data() + done, static_cast<size_t>(n) - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += static_cast<size_t>(w);
        }
    }
    if (fd >= 0 && close(fd) != 0) ok = false;
    // A CRC mismatch shows up only when the entry is closed.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    return ok;
}

}  // namespace

bool UnzipToFolder(std::u16string_view zipPath, std::u16string_view folder) {
    ArchiveHandle zip(unzOpen64(NativePath(zipPath).c_str()));
    if (!zip.get()) return false;
    int rc = unzGoToFirstFile(zip.get());
    while (rc == UNZ_OK) {
        unz_file_info64 entry{};
        if (unzGetCurrentFileInfo64(zip.get(), &entry, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        std::string raw(entry.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip.get(), &entry, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            return false;
        }
        std::u16string name = (entry.flag & kUtf8NameFlag) ? Utf8ToUtf16(raw) : AnsiToUtf16(raw);
        for (char16_t& c : name) {
            if (c == u'\\') c = u'/';
        }
        if (!IsSafeEntryName(name)) {
            LX_TRACE(u"refused zip entry outside the target folder: " + name);
            return false;
        }
        const std::u16string base(folder);
        if (name.back() == u'/') {
            if (!MakeFoldersNoLinks(base, name)) return false;
        } else {
            const size_t slash = name.rfind(u'/');
            const std::u16string_view parent =
                slash == std::u16string::npos ? std::u16string_view() : std::u16string_view(name).substr(0, slash);
            if (!MakeFoldersNoLinks(base, parent)) return false;
            if (!WriteCurrentEntry(zip.get(), JoinPath(folder, name))) return false;
        }
        rc = unzGoToNextFile(zip.get());
    }
    return rc == UNZ_END_OF_LIST_OF_FILE;
}
