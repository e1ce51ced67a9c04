// The engine's one sound output, handed from session to session. Only the session whose
// generation the engine admitted may attach its ring; attaching opens the output (or reopens it
// for another format), so at no time are two devices open: drivers that allow one device per
// process (SDL's dummy, ALSA hw: without dmix) work across reconnects and station changes.
// Threading: Admit, Close and the option change run on the engine's owner thread; Attach and
// Detach on session decode threads; the pull on the output's thread. controlMutex_ guards the
// output object and its format (held while opening or closing, never by the pull);
// ringMutex_ guards the attached ring (held by every pull). Order: controlMutex_ before
// ringMutex_; the output is never paused or closed with ringMutex_ held.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "AudioOutput.h"

namespace lxengine {

class AudioRing;

class AudioDevice {
public:
    explicit AudioDevice(bool nullOutput);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool IsNull() const { return null_; }
    // Owner thread: from now on only `generation` may attach; another session's ring is let go
    // at once (the output plays silence until the next attach). Never blocks on the output.
    void Admit(uint32_t generation);
    // Owner thread (Stop, release): closes the output unless another thread uses it right now,
    // in which case that thread closes it as soon as it is done (until the next Admit).
    void CloseWhenIdle();
    // Session thread: plays `ring` through the output, opening it for the ring's format when it is
    // closed or open for another one. False when the generation is no longer admitted (nothing
    // done) or the output cannot be opened (`error` gets the driver's words).
    bool Attach(uint32_t generation, const std::shared_ptr<AudioRing>& ring, std::string* error);
    // Session thread: pauses (`paused`) or resumes the output while `generation` is attached.
    void SetPaused(uint32_t generation, bool paused);
    // Session thread: lets go of the ring of `generation` (ended, failed, finished) and pauses the
    // output, which stays open for the next session.
    void Detach(uint32_t generation);
    // For tests: whether an output is open now.
    bool IsOpen() const;

private:
    void Pull(int16_t* out, size_t frames, int channels);
    // With controlMutex_ held: closes the output when Stop asked for it while another thread held
    // the output (CloseWhenIdle could not), unless a ring plays.
    void CloseIfWantedLocked();
    // With controlMutex_ held: the output open for this format (reopened for another one).
    bool OpenLocked(int sampleRate, int channels, std::string* error);

    const bool null_;
    std::atomic<uint32_t> admitted_{0};
    std::atomic<bool> closeWanted_{false};

    mutable std::mutex controlMutex_;
    // Guarded by controlMutex_:
    std::unique_ptr<AudioOutput> output_;
    int rate_ = 0;
    int channels_ = 0;

    std::mutex ringMutex_;
    // Guarded by ringMutex_:
    std::shared_ptr<AudioRing> ring_;
    uint32_t ringGeneration_ = 0;
};

}  // namespace lxengine
