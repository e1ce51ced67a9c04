// A private Xvfb for tests that need a real X server: started on a free display number, stopped
// with the fixture. Commands (xdotool, xwininfo, import) run against it.
#pragma once

#include <sys/types.h>

#include <string>

class XServer {
public:
    // Starts Xvfb with one screen of `width` x `height`; Ok() tells whether it runs.
    XServer(int width = 1280, int height = 900);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ok() const { return pid_ > 0 && !display_.empty(); }
    // ":N".
    const std::string& Display() const { return display_; }
    // Runs `command` through the shell with DISPLAY set; returns its standard output.
    std::string Run(const std::string& command) const;

private:
    pid_t pid_ = -1;
    std::string display_;
};
