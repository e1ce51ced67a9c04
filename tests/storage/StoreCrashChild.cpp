// The stores writing without pause, to be killed at a random moment by CrashSafetyTest:
// starts as the program does (catalogue with the bundled package on a first start, favourites,
// recent list), prints "loaded <stations> <favourites> <recent>", then adds a favourite, plays
// it into the recent list and logs a sequence number in the table crashlog, over and over. A
// flusher thread stands in for the writer at random moments and prints "flushed <n>" once every
// row up to n is in the file. Usage: store_crash_child DATABASE BUNDLED_PACKAGE
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/DatabasePath.h"
#include "storage/LastListManagement.h"
#include "storage/Radio.h"
#include "storage/RadioManagement.h"
#include "storage/SqlWriteQueue.h"
#include "storage/UserRadioMgr.h"

namespace {

// One line straight to the pipe: nothing may sit in a buffer when the kill comes.
void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(3);
}

int CountStations(const DataManagement& store) {
    int n = 0;
    for (TreeNode* node = store.First(); node; node = NextInTree(node)) n += node->GetType() == TYPE_RADIO;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    SetDatabasePath(Utf8ToUtf16(argv[1]));
    try {
        CRadioManagement catalogue;
        catalogue.SetBundledPackageFile(Utf8ToUtf16(argv[2]));
        catalogue.Load();
        CUserRadioMgr favourites(CUserRadioMgr::kFavoriteTable, CUserRadioMgr::kFavoriteMap,
                                 CUserRadioMgr::kFavoriteRoot);
        favourites.Load();
        CLastListManagement recent;
        recent.Load();
        int seq = 0;
        {
            CppSQLite3DB db;
            db.Open(DatabasePath());
            db.Execute(u"create table if not exists crashlog(seq integer primary key)");
            seq = db.QueryScalar(u"select ifnull(max(seq), 0) from crashlog");
        }
        Say("loaded " + std::to_string(CountStations(catalogue)) + " " +
            std::to_string(CountStations(favourites)) + " " + std::to_string(CountStations(recent)));

        SqlWriteQueue& queue = SqlWriteQueue::Instance();
        queue.StartWriter();
        std::atomic<int> queued{seq};
        std::thread flusher([&] {
            for (;;) {
                const int covered = queued.load();
                try {
                    queue.Flush();
                    Say("flushed " + std::to_string(covered));
                } catch (const CppSQLite3Exception& e) {
                    Say(std::string("flush failed ") + e.what());
                }
                usleep(3000);
            }
        });
        for (;;) {
            ++seq;
            CRadio station;
            station.SetName(Utf8ToUtf16("F" + std::to_string(seq)));
            station.radioUrl = Utf8ToUtf16("https://crash.invalid/" + std::to_string(seq));
            if (favourites.AddItem(&station, &queue, true)) favourites.RewriteMap(queue);
            recent.Append(&station, nullptr, nullptr);
            queue.Enqueue(Utf8ToUtf16("insert into crashlog(seq) values(" + std::to_string(seq) + ")"));
            queued.store(seq);
            usleep(500);
        }
    } catch (const CppSQLite3Exception& e) {
        Say(std::string("error ") + e.what());
        return 1;
    }
}
