// Test servers for the engine (see the header).
#include "tests/engine/EngineTestServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace enginetest {

using namespace std::chrono_literals;

namespace {

std::string MakeSharedTempDir(const char* name) {
    // Outside the test's private root: the servers run as other users and must read it.
    std::string pattern = std::string("/tmp/lx-") + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    chmod(pattern.c_str(), 0755);
    return pattern;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// The status code a GET of `url` answers with (0 when nothing answers); reads at most a second.
int HttpStatus(const std::string& url) {
    FILE* p = popen(("curl -s -o /dev/null --max-time 1 -w '%{http_code}' '" + url + "'").c_str(), "r");
    if (p == nullptr) return 0;
    char buf[16] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    buf[n] = 0;
    return std::atoi(buf);
}

}  // namespace

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

int Run(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool MakeTone(const std::string& path, double seconds, const std::string& codecArgs, int frequency) {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=" + std::to_string(frequency) +
                            ":sample_rate=44100:duration=" + std::to_string(seconds) + " " + codecArgs + " '" + path + "'";
    return Run(cmd) == 0;
}

bool WaitForPort(int port, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& logPath) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        setpgid(0, 0);
        const int out = open(logPath.empty() ? "/dev/null" : logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);
    pid_ = pid;
    return true;
}

bool ChildProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void ChildProcess::Stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 60; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// ---------------------------------------------------------------------------------------------

HttpTestServer::HttpTestServer() : server_(std::make_unique<httplib::Server>()) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(5ms);
}

HttpTestServer::~HttpTestServer() {
    stopping_ = true;
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int HttpTestServer::Hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

void HttpTestServer::AddFile(const std::string& path, const std::string& body, const std::string& contentType) {
    server_->Get(path, [this, path, body, contentType](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
        }
        res.set_header("Accept-Ranges", "bytes");
        res.set_content(body, contentType.c_str());
    });
}

void HttpTestServer::AddIcyStream(const std::string& path, const std::string& body, const std::string& contentType,
                                  int metaInterval, const std::string& titleBytes, int bytesPerSecond, size_t burst) {
    server_->Get(path, [=, this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
        }
        const bool wantsMeta = req.get_header_value("Icy-MetaData") == "1";
        if (wantsMeta) res.set_header("icy-metaint", std::to_string(metaInterval));
        res.set_header("icy-br", "128");
        std::string block = "StreamTitle='" + titleBytes + "';";
        block.resize((block.size() + 15) / 16 * 16, '\0');
        const std::string meta = std::string(1, static_cast<char>(block.size() / 16)) + block;
        auto sent = std::make_shared<size_t>(0);
        auto start = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        res.set_chunked_content_provider(contentType, [=, this](size_t, httplib::DataSink& sink) {
            while (!stopping_) {
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - *start).count();
                if (*sent < burst + static_cast<size_t>(elapsed * bytesPerSecond)) break;
                std::this_thread::sleep_for(10ms);
            }
            if (stopping_) return false;
            std::string out;
            for (int k = 0; k < metaInterval; ++k) out.push_back(body[(*sent + k) % body.size()]);
            *sent += static_cast<size_t>(metaInterval);
            if (wantsMeta) out += meta;
            return sink.write(out.data(), out.size());
        });
    });
}

void HttpTestServer::AddLiveStream(const std::string& path, const std::string& body, const std::string& contentType,
                                   int bytesPerSecond, size_t burst, size_t dropAfter) {
    const auto origin = std::chrono::steady_clock::now();
    server_->Get(path, [=, this](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
        }
        auto livePosition = [=] {
            return static_cast<size_t>(std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count() *
                                       bytesPerSecond) + burst;
        };
        // The live point starts `burst` bytes into the body, so a first listener gets a burst too.
        auto position = std::make_shared<size_t>(livePosition() - burst);
        auto sent = std::make_shared<size_t>(0);
        res.set_chunked_content_provider(contentType, [=, this](size_t, httplib::DataSink& sink) {
            if ((dropAfter > 0 && *sent >= dropAfter) || stopping_) return false;  // drop: no final chunk
            while (*position >= livePosition() && !stopping_) std::this_thread::sleep_for(10ms);
            size_t n = std::min<size_t>(4096, livePosition() - *position);
            if (dropAfter > 0) n = std::min(n, dropAfter - *sent);
            std::string out;
            for (size_t k = 0; k < n; ++k) out.push_back(body[(*position + k) % body.size()]);
            *position += n;
            *sent += n;
            return sink.write(out.data(), out.size());
        });
    });
}

void HttpTestServer::AddStallingStream(const std::string& path, const std::string& body, const std::string& contentType,
                                       size_t burst, int stallMs) {
    server_->Get(path, [=, this](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
        }
        auto sent = std::make_shared<bool>(false);
        res.set_chunked_content_provider(contentType, [=, this](size_t, httplib::DataSink& sink) {
            if (*sent) {
                for (int waited = 0; waited < stallMs && !stopping_; waited += 10) std::this_thread::sleep_for(10ms);
                return false;  // drop: no final chunk
            }
            *sent = true;
            return sink.write(body.data(), std::min(burst, body.size()));
        });
    });
}

void HttpTestServer::AddDroppingStream(const std::string& path, const std::string& body, const std::string& contentType,
                                       size_t bytes, int bytesPerSecond) {
    server_->Get(path, [=, this](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
        }
        auto sent = std::make_shared<size_t>(0);
        auto start = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        res.set_chunked_content_provider(contentType, [=, this](size_t, httplib::DataSink& sink) {
            if (*sent >= bytes || stopping_) return false;  // drop: no final chunk
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - *start).count();
            if (*sent > static_cast<size_t>(elapsed * bytesPerSecond)) std::this_thread::sleep_for(20ms);
            const size_t n = std::min<size_t>(4096, bytes - *sent);
            std::string out;
            for (size_t k = 0; k < n; ++k) out.push_back(body[(*sent + k) % body.size()]);
            *sent += n;
            return sink.write(out.data(), out.size());
        });
    });
}

// ---------------------------------------------------------------------------------------------

SilentServer::SilentServer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listen_, 64);
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int c = accept(listen_, nullptr, nullptr);
            if (c >= 0) {
                clients_.push_back(c);
                ++accepted_;
            }
        }
    });
}

SilentServer::~SilentServer() {
    stop_ = true;
    thread_.join();
    for (int c : clients_) close(c);
    close(listen_);
}

// ---------------------------------------------------------------------------------------------

IcecastServer::IcecastServer(const std::string& mp3Source) {
    dir_ = MakeSharedTempDir("icecast");
    if (dir_.empty()) return;
    port_ = FreePort();
    const std::string log = dir_ + "/log";
    mkdir(log.c_str(), 0755);
    Run("chown icecast2:icecast '" + log + "'");
    const std::string source = dir_ + "/source.mp3";
    Run("cp '" + mp3Source + "' '" + source + "' && chmod 644 '" + source + "'");
    WriteText(dir_ + "/icecast.xml",
              "<icecast><location>loopback</location><admin>admin@localhost</admin>"
              "<limits><clients>50</clients><sources>4</sources><queue-size>524288</queue-size>"
              "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
              "<source-timeout>10</source-timeout><burst-size>65535</burst-size></limits>"
              "<authentication><source-password>srcpass</source-password><relay-password>relaypass</relay-password>"
              "<admin-user>admin</admin-user><admin-password>adminpass</admin-password></authentication>"
              "<hostname>127.0.0.1</hostname><listen-socket><port>" + std::to_string(port_) +
              "</port><bind-address>127.0.0.1</bind-address></listen-socket><fileserve>0</fileserve>"
              "<paths><basedir>/usr/share/icecast2</basedir><logdir>" + log +
              "</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>"
              "<pidfile>" + log + "/icecast.pid</pidfile></paths>"
              "<mount type=\"normal\"><mount-name>/mp3</mount-name><charset>UTF-8</charset></mount>"
              "<mount type=\"normal\"><mount-name>/aac</mount-name><charset>UTF-8</charset></mount>"
              "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>"
              "<security><chroot>0</chroot></security></icecast>");
    chmod((dir_ + "/icecast.xml").c_str(), 0644);
    if (getuid() == 0) {
        icecast_.Start({"runuser", "-u", "icecast2", "--", "icecast2", "-c", dir_ + "/icecast.xml"});
    } else {
        icecast_.Start({"icecast2", "-c", dir_ + "/icecast.xml"});
    }
    if (!WaitForPort(port_, 8000)) return;
    const std::string base = "icecast://source:srcpass@127.0.0.1:" + std::to_string(port_);
    mp3Feed_.Start({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i", source, "-c:a",
                    "copy", "-content_type", "audio/mpeg", "-f", "mp3", base + "/mp3"});
    aacFeed_.Start({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                    "sine=frequency=660:sample_rate=44100", "-c:a", "aac", "-b:a", "96k", "-content_type", "audio/aac",
                    "-f", "adts", base + "/aac"});
    // A mount answers 200 once its source is connected.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool mp3 = HttpStatus(Url("/mp3")) == 200;
        const bool aac = HttpStatus(Url("/aac")) == 200;
        if (mp3 && aac) {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(200ms);
    }
}

IcecastServer::~IcecastServer() {
    mp3Feed_.Stop();
    aacFeed_.Stop();
    icecast_.Stop();
    if (!dir_.empty()) Run("rm -rf '" + dir_ + "'");
}

std::string IcecastServer::Url(const std::string& mount) const {
    return "http://127.0.0.1:" + std::to_string(port_) + mount;
}

bool IcecastServer::SetTitle(const std::string& mount, const std::string& titleUtf8) {
    std::string encoded;
    for (unsigned char c : titleUtf8) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        encoded += buf;
    }
    return Run("curl -s -f -o /dev/null -u admin:adminpass '" + Url("/admin/metadata") + "?mount=" + mount +
               "&mode=updinfo&charset=UTF-8&song=" + encoded + "'") == 0;
}

int IcecastServer::KickListeners(const std::string& mount) {
    const std::string list = "curl -s -f -u admin:adminpass '" + Url("/admin/listclients") + "?mount=" + mount + "'";
    FILE* p = popen(list.c_str(), "r");
    if (p == nullptr) return 0;
    std::string xml;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) xml.append(buf, n);
    pclose(p);
    int kicked = 0;
    const std::string tag = "<ID>";
    for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
        const std::string id = xml.substr(at + tag.size(), xml.find('<', at + tag.size()) - at - tag.size());
        if (Run("curl -s -f -o /dev/null -u admin:adminpass '" + Url("/admin/killclient") + "?mount=" + mount +
                "&id=" + id + "'") == 0) {
            ++kicked;
        }
    }
    return kicked;
}

// ---------------------------------------------------------------------------------------------

PulseServer::PulseServer() {
    dir_ = MakeSharedTempDir("pulse");
    if (dir_.empty()) return;
    const std::string socket = dir_ + "/native";
    WriteText(dir_ + "/default.pa", "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket +
                                        "\nload-module module-null-sink sink_name=lxnull rate=44100 channels=2"
                                        "\nset-default-sink lxnull\n");
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    daemon_.Start({"env", "XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_, "pulseaudio", "--system=false", "-n", "-F",
                   dir_ + "/default.pa", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--disable-shm=yes"},
                  dir_ + "/daemon.log");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && daemon_.Running()) {
        if (Run("pactl info >/dev/null 2>&1") == 0) {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
}

PulseServer::~PulseServer() {
    StopRecording();
    daemon_.Stop();
    if (!dir_.empty()) Run("rm -rf '" + dir_ + "'");
}

bool PulseServer::StartRecording(const std::string& rawPath) {
    if (!recorder_.Start({"sh", "-c",
                          "exec parec -d lxnull.monitor --format=s16le --rate=44100 --channels=2 --raw "
                          "--latency-msec=20 > '" + rawPath + "' 2>/dev/null"})) {
        return false;
    }
    // Returns once samples flow, so that the recording's length is the time since then.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat st{};
        if (stat(rawPath.c_str(), &st) == 0 && st.st_size > 0) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

void PulseServer::StopRecording() { recorder_.Stop(); }

std::vector<int16_t> ReadRawSamples(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

double LevelDb(const std::vector<int16_t>& samples, size_t firstFrame, size_t frames) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = firstFrame * 2; i < (firstFrame + frames) * 2 && i < samples.size(); ++i, ++n) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    if (n == 0 || sum == 0) return -200;
    return 10 * std::log10(sum / n / (32768.0 * 32768.0));
}

// ---------------------------------------------------------------------------------------------

TinyProxy::TinyProxy(const std::string& user, const std::string& password, const std::vector<int>& connectPorts) {
    dir_ = MakeSharedTempDir("tinyproxy");
    if (dir_.empty()) return;
    port_ = FreePort();
    std::string conf = "Port " + std::to_string(port_) +
                       "\nListen 127.0.0.1\nTimeout 60\nMaxClients 50\nAllow 127.0.0.1\nLogLevel Info\n"
                       "DisableViaHeader Yes\n";
    if (getuid() == 0) conf += "User nobody\nGroup nogroup\n";
    for (int p : connectPorts) conf += "ConnectPort " + std::to_string(p) + "\n";
    if (!user.empty()) conf += "BasicAuth " + user + " " + password + "\n";
    WriteText(dir_ + "/tinyproxy.conf", conf);
    chmod((dir_ + "/tinyproxy.conf").c_str(), 0644);
    process_.Start({"tinyproxy", "-d", "-c", dir_ + "/tinyproxy.conf"});
    ready_ = WaitForPort(port_, 5000);
}

TinyProxy::~TinyProxy() {
    process_.Stop();
    if (!dir_.empty()) Run("rm -rf '" + dir_ + "'");
}

MicroSocks::MicroSocks(const std::string& user, const std::string& password) {
    port_ = FreePort();
    std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)};
    if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
    process_.Start(argv);
    ready_ = WaitForPort(port_, 5000);
}

}  // namespace enginetest
