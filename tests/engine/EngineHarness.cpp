// The logging engine harness (see the header).
#include "tests/engine/EngineHarness.h"

#include <algorithm>
#include <thread>

#include "EngineText.h"
#include "PlayerEngine.h"

namespace enginetest {

// Thin forwarders to the engine's own converters, so tests convert strings without including
// EngineText.h.
std::string ToUtf8(const std::u16string& s) { return lxengine::ToUtf8(s); }
std::u16string ToUtf16(const std::string& s) { return lxengine::ToUtf16(s); }

// With `core` the engine object is built directly and stored in both pointers, so Core() and the
// interface reach one object; otherwise the exported factory makes it. Either way the notify
// target sends every message to Post with this harness.
EngineHarness::EngineHarness(int bufferSeconds, int output, bool core) {
    const LXNotifyTarget target{&EngineHarness::Post, this};
    if (core) {
        core_ = new lxengine::PlayerEngine(target);
        engine_ = core_;
    } else {
        CreatePlayerEngine(&engine_, &target);
    }
    IPlayerOption* options = nullptr;
    // The options are set only when the engine offers IPlayerOption; spectrum is always switched
    // on, so tests can count LXMSG_SPECTRUM notes.
    if (engine_ != nullptr && engine_->QueryInterface(IID_IPlayerOption, reinterpret_cast<void**>(&options)) == LX_OK) {
        options->SetOption(LXOPTION_SPECTRUM, 1);
        options->SetOption(LXOPTION_BUFFER_TIME, bufferSeconds);
        options->SetOption(LXOPTION_AUDIO_OUTPUT, output);
        options->Release();
    }
}

EngineHarness::~EngineHarness() {
    // Only engine_ is released: in core mode core_ is the same object, so one Release covers both.
    if (engine_ != nullptr) engine_->Release();
}

bool EngineHarness::SetProxy(const std::u16string& text, int type) {
    IPlayerProxy* proxy = nullptr;
    if (engine_->QueryInterface(IID_IPlayerProxy, reinterpret_cast<void**>(&proxy)) != LX_OK) return false;
    // The last argument is 1 for a non-empty text and 0 for an empty one.
    const LXRESULT r = proxy->SetProxy(text.c_str(), type, text.empty() ? 0 : 1);
    proxy->Release();
    return r == LX_OK;
}

// Runs on engine threads; it only builds the note and appends it under the mutex.
bool EngineHarness::Post(void* self, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* h = static_cast<EngineHarness*>(self);
    Note n{message, wParam, lParam, 0, std::chrono::steady_clock::now()};
    // For spectrum, wParam points at lParam floats; the peak is taken and the values freed here,
    // and wParam is zeroed so no logged note keeps the freed pointer.
    if (message == LXMSG_SPECTRUM) {
        const auto* values = reinterpret_cast<const float*>(wParam);
        n.peak = *std::max_element(values, values + lParam);
        LXFreeNotifyValues(values);
        n.wParam = 0;
    }
    std::lock_guard<std::mutex> lock(h->mutex_);
    h->notes_.push_back(n);
    return true;
}

// Returns a copy made under the lock, so callers iterate without holding it while engine threads
// keep appending.
std::vector<Note> EngineHarness::Notes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notes_;
}

std::vector<int> EngineHarness::States() const {
    std::vector<int> out;
    for (const Note& n : Notes()) {
        if (n.message == LXMSG_STATE) out.push_back(static_cast<int>(n.wParam));
    }
    return out;
}

std::vector<int> EngineHarness::Buffers() const {
    std::vector<int> out;
    for (const Note& n : Notes()) {
        if (n.message == LXMSG_BUFFER) out.push_back(static_cast<int>(n.wParam));
    }
    return out;
}

size_t EngineHarness::Count(uint32_t message) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count_if(notes_.begin(), notes_.end(), [&](const Note& n) { return n.message == message; }));
}

// Polls every 10 ms; the state counts if it appears anywhere in the log, including before the call
// unless Clear ran first.
bool EngineHarness::WaitState(int state, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto states = States();
        if (std::find(states.begin(), states.end(), state) != states.end()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Polls every 10 ms until at least `count` notes of that message are logged or the timeout passes.
bool EngineHarness::WaitCount(uint32_t message, size_t count, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Count(message) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void EngineHarness::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    notes_.clear();
}

}  // namespace enginetest
