/*
 * Runs the web-service simulator script as a child process and reads the port it announces on the
 * first line of its standard output. It also sends plain HTTP requests to the simulator's control
 * endpoints through libcurl. Start forks, execs and parses the port, and Stop terminates and reaps
 * the child by its saved pid. Url builds every address from the port that Start saved, so
 * Configure, Log, Events and Release only reach the simulator after a successful Start. Fetch is
 * the single blocking request that all of them share.
 */
#include "tests/net/WebSim.h"

#include <curl/curl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/Sync.h"
#include "tests/support/TestSupport.h"

namespace nettest {

namespace {
// libcurl write callback: appends each received chunk to the std::string given as
// CURLOPT_WRITEDATA and reports every byte as consumed, since returning fewer would make curl
// abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}
}  // namespace

// Returns the HTTP status, or -1 when the handle cannot be made or the transfer fails, for example
// on refusal or after the 10 s timeout; with a null `body` the response is read into a local
// string and dropped.
long Fetch(const std::string& url, const std::string& post_body, std::string* body, bool post) {
    CURL* easy = curl_easy_init();
    if (!easy) return -1;
    std::string sink;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its timeout, which matters in a test process that also
    // runs other threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, body ? body : &sink);
    if (post) {
        // The size is set before COPYPOSTFIELDS so curl copies exactly that many bytes instead of
        // measuring the text; an empty body posts 0 bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(post_body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, post_body.c_str());
    }
    long status = -1;
    // Error statuses such as 404 still finish with CURLE_OK and are returned as they are; only
    // transport failures leave -1.
    if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    return status;
}

bool WebSim::Start() {
    int out[2];
    // The child's stdout goes into out[1], and the parent reads the announcement line from out[0].
    if (pipe(out) != 0) return false;
    // The environment names the source tree under CTest; the build's own record covers direct runs.
    std::string source = testsupport::SourceDir();
    if (source.empty()) source = LOXANRADIO_NET_TEST_SOURCE_DIR;
    const std::string script = source + "/tools/websim.py";
    // In the child, stdout is redirected and both pipe ends are closed before the exec; if exec
    // fails, _exit(127) stops the child from running on in the parent's test code, and the parent
    // then sees end of file.
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("python3", "python3", script.c_str(), "--port", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its copy of the write end so that read returns 0 once the child exits;
    // without this the loop could only end at the deadline.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        return false;
    }
    // First line: "websim listening on http://127.0.0.1:PORT".
    std::string line;
    // Waits up to 20 s for a full line; the 100 ms poll makes the deadline get checked regularly
    // even while no output arrives.
    const uint64_t deadline = GetTickCount64() + 20000;
    while (line.find('\n') == std::string::npos && GetTickCount64() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof(buf));
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (line.find('\n') == std::string::npos || colon == std::string::npos) {
        // Without a complete line, the child is killed and reaped before Start reports failure.
        Stop();
        return false;
    }
    port_ = std::atoi(line.c_str() + colon + 1);
    // atoi gives 0 for text without digits, so a malformed port also makes Start return false.
    return port_ > 0;
}

void WebSim::Stop() {
    // pid_ stays at or below 0 before Start, after a failed fork and after Stop, so a second Stop
    // and the destructor do nothing.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting for the child reaps it, so no zombie is left behind for the rest of the test run.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string WebSim::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool WebSim::Configure(const std::string& json) {
    return Fetch(Url("/_sim/config"), json, nullptr, true) == 200;
}

namespace {

// Gives an empty JSON array when the status is not 200; otherwise it parses the response body into
// `list`.
Json::Value FetchList(const std::string& url) {
    std::string body;
    Json::Value list(Json::arrayValue);
    if (Fetch(url, "", &body, false) != 200) return list;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(body.data(), body.data() + body.size(), &list, nullptr);
    return list;
}

}  // namespace

Json::Value WebSim::Log() {
    return FetchList(Url("/_sim/log"));
}

Json::Value WebSim::Events() {
    return FetchList(Url("/_sim/events"));
}

bool WebSim::Release(const std::string& token) {
    std::string body;
    // Only the status matters here; the response body is read into a local and dropped.
    return Fetch(Url("/_sim/release?token=" + token), "", &body, false) == 200;
}

}  // namespace nettest
