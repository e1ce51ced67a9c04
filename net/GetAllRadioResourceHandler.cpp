// The package unpacking thread: unscrambling the downloaded ".bin", unzipping into the update's
// private work folder and posting 5038; the work folder's life on the user-interface thread.
#include "net/GetAllRadioResourceHandler.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Paths.h"
#include "platform/Trace.h"
#include "storage/UnzipToFolder.h"

namespace {

// Lets File close its stream on every early return below; a null FILE never reaches this deleter,
// because unique_ptr skips the deleter for null.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Removes what a failed run wrote: the whole work folder (download, zip, unpacked files).
void RemoveLeftovers(const std::u16string& work) {
    RemoveDirectoryTree(work);
}

}  // namespace

GetAllRadioResourceHandler::~GetAllRadioResourceHandler() {
    RemoveWorkFolder();
}

const std::u16string& GetAllRadioResourceHandler::NewWorkFolder() {
    // Joins the previous run and deletes its folder before the new path replaces it, so no older
    // folder is left behind untracked.
    RemoveWorkFolder();
    work_folder_ = MakePrivateTempFolder(u"loxanradio-update-");
    return work_folder_;
}

void GetAllRadioResourceHandler::RemoveWorkFolder() {
    // The unpacking thread may still be writing into this folder, so it is joined before the
    // folder is deleted.
    Join();
    if (!work_folder_.empty()) RemoveDirectoryTree(work_folder_);
    work_folder_.clear();
}

void GetAllRadioResourceHandler::Join() {
    if (thread_.joinable()) thread_.join();
}

void GetAllRadioResourceHandler::StartUnpacking(bool unscramble) {
    Join();
    // Unpack is static and gets its own copies of the window, folder, package path and choice, so
    // later setters on this handler do not affect a run already started.
    thread_ = std::thread(&GetAllRadioResourceHandler::Unpack, window_, work_folder_, package_path_, unscramble);
}

bool GetAllRadioResourceHandler::UnscrambleFile(std::u16string_view from, std::u16string_view to) {
    File in(std::fopen(NativePath(from).c_str(), "rb"));
    if (!in) return false;
    File out(std::fopen(NativePath(to).c_str(), "wb"));
    if (!out) return false;
    std::vector<unsigned char> block(64 * 1024);
    size_t total = 0;
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), in.get());
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) block[i] = UnscrambleByte(block[i]);
        if (std::fwrite(block.data(), 1, n, out.get()) != n) return false;
        total += n;
    }
    // fread returning zero means either end of file or a read error; ferror tells the two apart.
    const bool read_all = !std::ferror(in.get());
    // Closing out explicitly catches write errors that appear only when buffered data is flushed;
    // total > 0 rejects an empty download.
    return std::fclose(out.release()) == 0 && read_all && total > 0;
}

void GetAllRadioResourceHandler::Unpack(HWND window, std::u16string work, std::u16string package_path,
                                        bool unscramble) {
    // No work folder could be made, so there is nowhere to unpack into.
    if (work.empty()) return;
    const std::u16string zip = ZipIn(work);
    const std::u16string folder = UnpackedIn(work);
    if (unscramble) {
        if (package_path.empty()) return;
        if (!UnscrambleFile(package_path, zip)) {
            LX_TRACE("the downloaded package could not be unscrambled");
            RemoveLeftovers(work);
            return;
        }
        // Only the unscrambled zip is needed from here on.
        DeleteFileAt(package_path);
    }
    // A folder left by an earlier run must not mix its files into this package.
    RemoveDirectoryTree(folder);
    if (!UnzipToFolder(zip, folder)) {
        LX_TRACE("the downloaded package is not a usable zip archive");
        RemoveLeftovers(work);
        return;
    }
    // If the message cannot be posted, nothing will import the folder, so the files are removed
    // here.
    if (!PostMessage(window, WM_RADIO_RESOURCE_READY, 0, 0)) RemoveLeftovers(work);
}
