// The engine's one sound output (see the header). Runs on the owner thread (admission, close),
// the session decode threads (attach, detach, pause) and the output's thread (pulls).
#include "AudioDevice.h"

#include <cstring>

#include "AudioRing.h"

namespace lxengine {

AudioDevice::AudioDevice(bool nullOutput) : null_(nullOutput) {}

AudioDevice::~AudioDevice() {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (output_) output_->Close();
    output_.reset();
}

void AudioDevice::Admit(uint32_t generation) {
    admitted_ = generation;
    closeWanted_ = false;
    std::shared_ptr<AudioRing> old;
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        if (ringGeneration_ != generation) {
            old = std::move(ring_);
            ring_.reset();
        }
    }
}

void AudioDevice::CloseWhenIdle() {
    closeWanted_ = true;
    std::unique_lock<std::mutex> control(controlMutex_, std::try_to_lock);
    if (!control.owns_lock()) return;  // a session is opening it: it closes it itself
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        ring_.reset();
    }
    if (output_) output_->Close();
    output_.reset();
}

bool AudioDevice::OpenLocked(int sampleRate, int channels, std::string* error) {
    if (output_ && (rate_ != sampleRate || channels_ != channels)) {
        output_->Close();
        output_.reset();
    }
    if (output_) return true;
    auto output = AudioOutput::Create(null_);
    auto pull = [this, channels](int16_t* out, size_t frames) { Pull(out, frames, channels); };
    if (!output->Open(sampleRate, channels, pull)) {
        if (error) *error = output->ErrorText();
        return false;
    }
    output_ = std::move(output);
    rate_ = sampleRate;
    channels_ = channels;
    return true;
}

bool AudioDevice::Attach(uint32_t generation, const std::shared_ptr<AudioRing>& ring, std::string* error) {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (admitted_ != generation) return false;
    if (!OpenLocked(ring->SampleRate(), ring->Channels(), error)) {
        CloseIfWantedLocked();
        return false;
    }
    if (admitted_ != generation) {
        // Stopped or replaced while the device opened: hand nothing over, and close it when the
        // owner asked for that and could not do it itself.
        CloseIfWantedLocked();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        ring_ = ring;
        ringGeneration_ = generation;
    }
    output_->SetPaused(false);
    return true;
}

void AudioDevice::SetPaused(uint32_t generation, bool paused) {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!output_ || admitted_ != generation) return;
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        if (ringGeneration_ != generation || !ring_) return;
    }
    output_->SetPaused(paused);
}

void AudioDevice::Detach(uint32_t generation) {
    std::lock_guard<std::mutex> control(controlMutex_);
    std::shared_ptr<AudioRing> old;
    bool ours = admitted_ == generation;
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        if (ring_ && ringGeneration_ == generation) {
            old = std::move(ring_);
            ring_.reset();
            ours = true;
        }
    }
    // Paused only for the admitted session (or its own ring): a retired one must not silence
    // the session that follows it.
    if (ours && output_) output_->SetPaused(true);
    CloseIfWantedLocked();
}

void AudioDevice::CloseIfWantedLocked() {
    if (!closeWanted_ || !output_) return;
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        if (ring_) return;  // admitted and playing again
    }
    output_->Close();
    output_.reset();
}

bool AudioDevice::IsOpen() const {
    std::lock_guard<std::mutex> control(controlMutex_);
    return output_ != nullptr;
}

void AudioDevice::Pull(int16_t* out, size_t frames, int channels) {
    std::lock_guard<std::mutex> lock(ringMutex_);
    if (ring_) {
        ring_->Pull(out, frames);
    } else {
        std::memset(out, 0, frames * static_cast<size_t>(channels) * sizeof(int16_t));
    }
}

}  // namespace lxengine
