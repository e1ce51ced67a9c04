// Crash safety of the write queue: a process using the stores (StoreCrashChild) is killed with
// SIGKILL at random moments, again and again on the same database. After each kill the file
// passes SQLite's integrity check, every row of the last completed flush is there (and the
// logged rows have no gap), and the next start loads the catalogue and the lists again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Sync.h"
#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "tests/support/TestSupport.h"

namespace {

struct ChildRun {
    bool loaded = false;
    int stations = -1, favourites = -1, recent = -1;
    int flushed = -1;  // the highest sequence number a completed flush covered
    std::string errors;
};

// Starts the child, lets it work for `life_ms` (measured from its start), kills it and reads
// what it said. The output pipe is read throughout so the child never blocks on it.
ChildRun RunAndKill(const std::string& db, const std::string& bundled, int life_ms) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        execl(STORE_CRASH_CHILD, STORE_CRASH_CHILD, db.c_str(), bundled.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    const uint64_t until = GetTickCount64() + static_cast<uint64_t>(life_ms);
    for (;;) {
        const uint64_t now = GetTickCount64();
        if (now >= until) break;
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(until - now)) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;  // the child ended by itself
        text.append(buf, static_cast<size_t>(n));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);

    ChildRun run;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a line cut by the kill
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (std::sscanf(line.c_str(), "loaded %d %d %d", &run.stations, &run.favourites, &run.recent) == 3) {
            run.loaded = true;
        } else if (int n = 0; std::sscanf(line.c_str(), "flushed %d", &n) == 1) {
            run.flushed = std::max(run.flushed, n);
        } else {
            run.errors += line + "\n";
        }
    }
    return run;
}

int Scalar(CppSQLite3DB& db, const char16_t* sql) {
    return db.QueryScalar(sql);
}

}  // namespace

TEST(CrashSafety, KilledAtRandomMomentsTheDatabaseStaysWholeAndKeepsWhatWasFlushed) {
    const std::string db = testsupport::MakeTempDir("crash") + "/LXRadio.db";
    const std::string bundled = testsupport::BinDir() + "/data/radio_resource.zip";
    std::mt19937 random(20261212);  // the same moments on every run
    std::uniform_int_distribution<int> life(0, 400);
    int committed = 0;  // highest sequence number known to be in the file
    int catalogue = -1;
    int kills = 0, loads = 0, flushes = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const ChildRun run = RunAndKill(db, bundled, life(random));
        ++kills;
        EXPECT_EQ(run.errors, "");
        if (run.loaded) {
            ++loads;
            // The program starts again with its catalogue and its lists.
            if (catalogue < 0) catalogue = run.stations;
            EXPECT_EQ(run.stations, catalogue);
            EXPECT_GE(run.favourites, committed);
            if (committed > 0) {
                EXPECT_GT(run.recent, 0);
            }
        }
        if (run.flushed > committed) {
            committed = run.flushed;
            ++flushes;
        }

        CppSQLite3DB check;
        check.Open(Utf8ToUtf16(db));
        CppSQLite3Query ok = check.Query(u"pragma integrity_check");
        ASSERT_EQ(Utf16ToUtf8(ok.FirstFieldText()), "ok");
        ok.Finalize();
        if (!check.TableExists(u"crashlog")) {
            EXPECT_EQ(committed, 0);
            continue;
        }
        const int highest = Scalar(check, u"select ifnull(max(seq), 0) from crashlog");
        EXPECT_GE(highest, committed);
        EXPECT_EQ(Scalar(check, u"select count(*) from crashlog"), highest);  // no gap: flushes are prefixes
        // Each logged play was preceded by its favourite and the map's rewrite. A kill may come
        // between a station's insert and the rewrite (that station is lost, as the last writes
        // are), but never inside the rewrite: the map is whole and points only at stations.
        EXPECT_GE(Scalar(check, u"select count(*) from FavoriteMap"), highest);
        EXPECT_EQ(Scalar(check, u"select count(*) from FavoriteMap where itemid not in (select id from MyFavorite)"), 0);
        EXPECT_EQ(Scalar(check, u"select count(*) - count(distinct itemid) from FavoriteMap"), 0);
        committed = std::max(committed, highest);
    }
    // The schedule reached every stage: starts, flushes and kills in the middle of work.
    EXPECT_EQ(kills, 30);
    EXPECT_GT(loads, 10);
    EXPECT_GT(flushes, 5);
    EXPECT_GT(catalogue, 0);
}
