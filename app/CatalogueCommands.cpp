// "--import-package PATH" and "--print-catalogue": the catalogue from the command line, without
// windows. The import takes a zip archive or an unpacked folder and replaces the catalogue as a
// downloaded package does; the print loads the catalogue and writes it as JSON.
// Threading: run on the main thread by main(); the write queue's writer thread is never started.
#include <json/json.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/Config.h"
#include "storage/CppSQLite3DB.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/DatabasePath.h"
#include "storage/Radio.h"
#include "storage/RadioManagement.h"
#include "storage/SqlWriteQueue.h"
#include "storage/UnzipToFolder.h"

namespace {

// Asks access() about the native form of the path; true only when every permission bit in mode is
// granted.
bool Readable(const std::u16string& path, int mode) {
    return access(NativePath(path).c_str(), mode) == 0;
}

// Prints to stderr with the program prefix and passes the exit code through, so callers can write
// return Fail(...). These commands use 2 for usage or input problems and 1 for database failures.
int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "loxanradio: %s\n", message.c_str());
    return code;
}

// Removes the unpacked copy of an archive on every way out.
class TempFolder {
public:
    // An empty path means a folder was given and nothing was unpacked, so nothing is removed.
    ~TempFolder() {
        if (!path.empty()) RemoveDirectoryTree(path);
    }
    std::u16string path;
};

// Converts a node and, recursively, its children into a JSON object, so the recursion is as deep
// as the tree. url is written only for stations, and province only for stations that have one.
Json::Value NodeJson(const TreeNode* node) {
    Json::Value v(Json::objectValue);
    v["name"] = Utf16ToUtf8(node->GetName());
    v["id"] = node->id;
    v["type"] = node->GetType();
    if (node->GetType() == TYPE_RADIO) {
        const auto* r = static_cast<const CRadio*>(node);
        v["url"] = Utf16ToUtf8(r->radioUrl);
        if (!r->province.empty()) v["province"] = Utf16ToUtf8(r->province);
    }
    Json::Value children(Json::arrayValue);
    for (const TreeNode* c = node->GetFirstChild(); c; c = c->GetNext()) children.append(NodeJson(c));
    v["children"] = std::move(children);
    return v;
}

}  // namespace

// Exits 0 after printing the counts, 2 for bad usage or unusable input, and 1 when the database
// fails. The input is checked fully before the catalogue is touched. A folder needs read and
// search permission; a file is first unpacked into a temporary folder that is removed on every
// return.
int RunImportPackage(const std::vector<std::u16string>& args) {
    if (args.size() != 1)
        return Fail("usage: loxanradio --import-package PATH (a zip archive or a folder)", 2);
    const std::u16string& path = args[0];
    const std::string shown = Utf16ToUtf8(path);
    if (!PathExists(path)) return Fail("cannot import " + shown + ": no such file or folder", 2);

    TempFolder unpacked;
    std::u16string folder = path;
    if (IsDirectory(path)) {
        // On a folder, X_OK is the permission to enter it, which is needed to reach channel.txt.
        if (!Readable(path, R_OK | X_OK))
            return Fail("cannot import " + shown + ": the folder cannot be read", 2);
    } else {
        if (!Readable(path, R_OK)) return Fail("cannot import " + shown + ": the file cannot be read", 2);
        unpacked.path = CRadioManagement::MakePackageTempFolder();
        if (unpacked.path.empty())
            return Fail("cannot import " + shown + ": no temporary folder to unpack into", 2);
        if (!UnzipToFolder(path, unpacked.path)) {
            return Fail("cannot import " + shown + ": not a zip archive that can be unpacked", 2);
        }
        folder = unpacked.path;
    }
    // channel.txt is the only file tested for; a folder or archive without it is refused before
    // the catalogue is touched.
    if (!Readable(JoinPath(folder, u"channel.txt"), R_OK)) {
        return Fail("cannot import " + shown + ": no readable channel.txt, so it is no resource package", 2);
    }

    try {
        CRadioManagement store;
        if (!store.ImportPackageFolder(folder))
            return Fail("the catalogue database failed; the catalogue stays as it was", 1);
        // The counts are read back in a separate connection opened on DatabasePath() after the
        // import.
        CppSQLite3DB db;
        db.Open(DatabasePath());
        const int stations = db.QueryScalar(u"select count(*) from channel_v2");
        const int locations = db.QueryScalar(u"select count(*) from location_v2");
        const int categories = db.QueryScalar(u"select count(*) from category_v2");
        db.Close();
        // The queue singleton is destroyed before the result is printed, as RunPrintCatalogue also
        // does after its load.
        SqlWriteQueue::DestroyInstance();
        std::printf("imported %d stations, %d locations, %d categories\n", stations, locations, categories);
        return 0;
    } catch (const CppSQLite3Exception& e) {
        return Fail(std::string("the catalogue database failed: ") + e.what(), 1);
    }
}

// Exits 0 after printing, 2 when any argument is given, and 1 when the database fails.
int RunPrintCatalogue(const std::vector<std::u16string>& args) {
    if (!args.empty()) return Fail("usage: loxanradio --print-catalogue", 2);
    try {
        // A first load may import a package and reset the installed package version; keep that.
        CConfig& config = CConfig::Instance();
        config.Load();
        // Remembered before the store's first load, to see whether that load changed it.
        const int version = config.Version;
        auto store = std::make_unique<CRadioManagement>();
        store->Load();
        // Saved only on a change, so a plain print leaves the stored settings as they were.
        if (config.Version != version) config.Save();
        SqlWriteQueue::DestroyInstance();

        Json::Value roots(Json::arrayValue);
        // Each top-level node, walked through First and GetNext, becomes one root of the JSON
        // array.
        for (const TreeNode* n = store->First(); n; n = n->GetNext()) roots.append(NodeJson(n));
        Json::StreamWriterBuilder builder;
        builder["emitUTF8"] = true;
        builder["indentation"] = " ";
        std::printf("%s\n", Json::writeString(builder, roots).c_str());
        return 0;
    } catch (const CppSQLite3Exception& e) {
        return Fail(std::string("the catalogue database failed: ") + e.what(), 1);
    }
}
