// Where decoded sound goes: a device that calls a pull function in real time for frames of one
// format (16-bit interleaved at a fixed rate and channel count).
// Contract: Open starts the output paused; SetPaused(false) lets pulls run on the output's own
// thread; Close ends the pulling and returns only when no pull is running any more, and the
// device is released when it returns (so a driver that allows one device per process can open
// the next one at once). Each object is opened at most once.
// Threading: Open/SetPaused/Close on one thread at a time (AudioDevice serialises them); the pull
// runs on the output's thread and must not call back into the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lxengine {

class AudioOutput {
public:
    // Fills `frames` frames of `out` (silence where there is nothing to play).
    using PullFunction = std::function<void(int16_t* out, size_t frames)>;

    virtual ~AudioOutput() = default;
    // False, with ErrorText set (the driver's own words), when the output cannot be opened.
    virtual bool Open(int sampleRate, int channels, PullFunction pull) = 0;
    // Paused: no pulls at all (and no wake-ups), the device stays open.
    virtual void SetPaused(bool paused) = 0;
    virtual void Close() = 0;
    virtual std::string ErrorText() const = 0;

    // The SDL2 sound device, or the null output that keeps an ideal real-time clock.
    static std::unique_ptr<AudioOutput> Create(bool nullOutput);
};

}  // namespace lxengine
