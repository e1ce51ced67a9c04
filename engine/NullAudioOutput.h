// An output without a device that behaves like a perfect one: while running it takes exactly as
// many frames as real time allows (an ideal clock), so positions, buffering and recording limits
// behave as on a sound card. Used by tests, by lxplay --ao null and by measurements.
// Threading: Open/SetPaused/Close on the thread AudioDevice allows; pulls run on the output's own
// thread. mutex_ guards paused_/closing_ and the clock's start.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "AudioOutput.h"

namespace lxengine {

class NullAudioOutput final : public AudioOutput {
public:
    ~NullAudioOutput() override;
    bool Open(int sampleRate, int channels, PullFunction pull) override;
    void SetPaused(bool paused) override;
    void Close() override;
    std::string ErrorText() const override { return {}; }

private:
    void Run();

    PullFunction pull_;
    int rate_ = 0;
    int channels_ = 2;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_:
    bool closing_ = false;
    bool paused_ = true;
    uint64_t generation_ = 0;  // counts resumes: the clock starts again at each
};

}  // namespace lxengine
