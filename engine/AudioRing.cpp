// Decoded-sound buffer and play clock (see the header).
#include "AudioRing.h"

#include <algorithm>
#include <cstring>

namespace lxengine {

// The capacity is raised to at least 1024 frames (asking for 256 gives 1024). data_ holds
// capacity_ * channels samples, and history_ starts zeroed, so CopyHistory returns zeros before
// anything has played.
AudioRing::AudioRing(int sampleRate, int channels, size_t capacityFrames)
    : rate_(sampleRate),
      channels_(channels),
      capacity_(std::max<size_t>(capacityFrames, 1024)),
      data_(capacity_ * static_cast<size_t>(channels)),
      history_(kHistory, 0.0f) {}

// The loop may copy one call's frames in several chunks. Each chunk stops at the free space or at
// the physical end of data_. With capacity 1024, read_ 1000 and fill_ 20, write is 1020 and n is
// min(frames, 1004, 4) = 4; the next pass writes from index 0. On abort it returns false, and
// frames already copied stay buffered.
bool AudioRing::Push(const int16_t* samples, size_t frames) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (frames > 0) {
        // The predicate is rechecked on every wake-up. Pull notifies only once a quarter of the
        // ring is free; Flush and Abort also notify.
        room_.wait(lock, [&] { return aborted_ || fill_ < capacity_; });
        if (aborted_) return false;
        const size_t write = (read_ + fill_) % capacity_;
        const size_t n = std::min({frames, capacity_ - fill_, capacity_ - write});
        std::memcpy(&data_[write * channels_], samples, n * channels_ * sizeof(int16_t));
        fill_ += n;
        pushedTotal_ += n;
        frames -= n;
        samples += n * channels_;
    }
    return true;
}

void AudioRing::SetEof() {
    std::lock_guard<std::mutex> lock(mutex_);
    eof_ = true;
}

// Notifying after the lock is released lets the woken producer take mutex_ without contending with
// this thread.
void AudioRing::Abort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
    }
    room_.notify_all();
}

// Copies in at most two chunks, before and after the wrap. While not running or paused, nothing is
// taken: the clock does not advance and the whole output is silence.
size_t AudioRing::Pull(int16_t* out, size_t frames) {
    size_t taken = 0;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ && !paused_) {
            while (taken < frames && fill_ > 0) {
                const size_t n = std::min({frames - taken, fill_, capacity_ - read_});
                const int16_t* src = &data_[read_ * channels_];
                int16_t* dst = out + taken * channels_;
                // The limit is checked before the insert, so one chunk can go past it. At 44100 Hz
                // stereo the limit is 10 * 44100 * 2 = 882000 samples.
                if (tapOn_ && tap_.size() < kMaxTapSeconds * static_cast<size_t>(rate_ * channels_)) {
                    tap_.insert(tap_.end(), src, src + n * channels_);
                }
                for (size_t f = 0; f < n; ++f) {
                    int sum = 0;
                    for (int c = 0; c < channels_; ++c) {
                        const int16_t v = src[f * channels_ + c];
                        sum += v;
                        // gain_ is clamped to 0..1, so the scaled value stays within int16_t. The
                        // cast truncates toward zero.
                        dst[f * channels_ + c] = static_cast<int16_t>(static_cast<float>(v) * gain_);
                    }
                    // Averages the channels into one value in -1..1. A stereo frame of 16384 and
                    // 16384 gives 32768 / 65536 = 0.5.
                    history_[historyWrite_] = static_cast<float>(sum) / (32768.0f * static_cast<float>(channels_));
                    historyWrite_ = (historyWrite_ + 1) % kHistory;
                }
                read_ = (read_ + n) % capacity_;
                fill_ -= n;
                taken += n;
            }
            played_ += taken;
            playedTotal_ += taken;
            // An underrun is recorded only while running, short of frames and not at the end of
            // the stream. A ring that is draining after SetEof reports none.
            if (taken < frames && !eof_) underrun_ = true;
        }
        // Wake the producer only once a quarter of the ring is free, so that it fills in
        // larger steps instead of after every pull.
        wake = taken > 0 && fill_ <= capacity_ - capacity_ / 4;
    }
    if (wake) room_.notify_all();
    // Zero-fills whatever was not taken. When taken is 0, the whole buffer becomes silence.
    std::memset(out + taken * channels_, 0, (frames - taken) * channels_ * sizeof(int16_t));
    return taken;
}

void AudioRing::SetRunning(bool running) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = running;
    // Clears a pending underrun so that stopping or starting for buffering does not report one.
    underrun_ = false;
}

void AudioRing::SetPaused(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
}

void AudioRing::SetGain(float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    gain_ = std::clamp(gain, 0.0f, 1.0f);
}

// Removes the dropped frames from pushedTotal_ so that stamps compared against PlayedTotal() stay
// consistent. playedTotal_ is kept. The notify wakes a producer blocked on a full ring.
void AudioRing::Flush(int64_t position) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pushedTotal_ -= fill_;
        read_ = fill_ = 0;
        eof_ = false;
        underrun_ = false;
        basePosition_ = position;
        played_ = 0;
    }
    room_.notify_all();
}

size_t AudioRing::FillFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fill_;
}

bool AudioRing::Eof() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return eof_;
}

bool AudioRing::Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

bool AudioRing::TakeUnderrun() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool u = underrun_;
    underrun_ = false;
    return u;
}

int64_t AudioRing::Position() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The clock counts 100 ns units. 44100 frames played at 44100 Hz add 10000000 to
    // basePosition_.
    return basePosition_ + static_cast<int64_t>(played_ * 10000000ull / static_cast<uint64_t>(rate_));
}

uint64_t AudioRing::PlayedFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
}

uint64_t AudioRing::PushedTotal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pushedTotal_;
}

uint64_t AudioRing::PlayedTotal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return playedTotal_;
}

void AudioRing::SetTap(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    tapOn_ = on;
    tap_.clear();
}

// The swap hands tap_ to the caller and leaves the cleared vector in tap_.
void AudioRing::TakeTap(std::vector<int16_t>* out) {
    out->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    out->swap(tap_);
}

void AudioRing::CopyHistory(float* out, size_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    count = std::min(count, kHistory);
    // Starts at the oldest of the last `count` samples. With historyWrite_ at 10 and count 4, it
    // reads 6..9; with count 2048, it starts at 10 and wraps.
    size_t idx = (historyWrite_ + kHistory - count) % kHistory;
    for (size_t i = 0; i < count; ++i) {
        out[i] = history_[idx];
        idx = (idx + 1) % kHistory;
    }
}

}  // namespace lxengine
