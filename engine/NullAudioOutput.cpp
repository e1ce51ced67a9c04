// Null output with an ideal real-time clock (see the header). Its thread runs only while the
// output is open; while paused it sleeps until resumed or closed.
#include "NullAudioOutput.h"

#include <pthread.h>

#include <cstdint>
#include <vector>

namespace lxengine {

NullAudioOutput::~NullAudioOutput() { Close(); }

// The thread starts paused, so nothing is pulled before SetPaused(false); Open never fails because
// there is no device to open.
bool NullAudioOutput::Open(int sampleRate, int channels, PullFunction pull) {
    pull_ = std::move(pull);
    rate_ = sampleRate;
    channels_ = channels;
    closing_ = false;
    paused_ = true;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "lx-output");
        Run();
    });
    return true;
}

void NullAudioOutput::SetPaused(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (paused_ == paused) return;
        paused_ = paused;
        // Only a resume bumps the counter; Run sees the change and restarts its clock, so time
        // spent paused is not pulled as one burst.
        if (!paused) ++generation_;
    }
    wake_.notify_all();
}

void NullAudioOutput::Close() {
    // Close on an output that was never opened, or is already closed, returns at once.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void NullAudioOutput::Run() {
    using Clock = std::chrono::steady_clock;
    const uint64_t rate = static_cast<uint64_t>(rate_);
    std::vector<int16_t> scratch;
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seen = generation_;
    auto start = Clock::now();
    uint64_t pulled = 0;
    while (!closing_) {
        if (paused_) {
            wake_.wait(lock, [this] { return closing_ || !paused_; });
            continue;
        }
        if (seen != generation_) {  // resumed: a new clock from now
            seen = generation_;
            start = Clock::now();
            pulled = 0;
        }
        // Wakes every 20 ms, or sooner on notify, and pulls just the frames that real time has
        // made due: at 48000 Hz, 20000 µs elapsed gives 960 frames.
        wake_.wait_for(lock, std::chrono::milliseconds(20));
        if (closing_ || paused_) continue;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        const uint64_t due = static_cast<uint64_t>(elapsed.count()) * rate / 1000000u;
        if (due <= pulled) continue;
        const size_t frames = static_cast<size_t>(due - pulled);
        scratch.resize(frames * static_cast<size_t>(channels_));
        // The pull runs without the lock, so SetPaused and Close are not held up while it runs.
        lock.unlock();
        pull_(scratch.data(), frames);
        lock.lock();
        pulled = due;
    }
}

}  // namespace lxengine
