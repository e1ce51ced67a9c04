/*
 * Starts a private Xvfb in the constructor, waits until a client query gets an answer, and stops
 * it in the destructor; Run runs shell commands against that display.
 */
#include "tests/app/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

extern char** environ;

// The display number starts at 100 plus the pid modulo 800 (pid 12345 gives :445) and climbs past
// every number whose /tmp lock file exists.
XServer::XServer(int width, int height) {
    // A display number of its own, away from the low numbers desktops and other tests take.
    int number = 100 + static_cast<int>(getpid() % 800);
    while (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) ++number;
    const std::string name = ":" + std::to_string(number);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: the server must not restart when a probing client leaves.
    std::vector<const char*> argv{"Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                                  nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        return;
    }
    // Ready once a client can ask it something.
    display_ = name;
    // Polls up to 500 times at 20 ms, about 10 s. If Xvfb exits first, both fields are cleared. On
    // time-out only the display is cleared, so Ok() is false but the destructor still stops the
    // process.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            display_.clear();
            return;
        }
        if (!Run("xdotool getdisplaygeometry 2>/dev/null").empty()) return;
        usleep(20000);
    }
    display_.clear();
}

XServer::~XServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string XServer::Run(const std::string& command) const {
    const std::string full = "export DISPLAY=" + display_ + "; " + command;
    FILE* f = popen(full.c_str(), "r");
    if (!f) return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}
