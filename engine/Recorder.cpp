// Recording to MP3 or WAV (see the header).
#include "Recorder.h"

#include <lame/lame.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "EngineTrace.h"

namespace lxengine {
namespace {

// An immutable snapshot of one report, handed to IAsyncCallback::Invoke; its count starts at 1 for
// Deliver, which releases it after the call, so a callback that keeps it must AddRef.
class AsyncResult final : public IAsyncResult {
public:
    AsyncResult(int64_t limit, int64_t length, LXRESULT status) : limit_(limit), length_(length), status_(status) {}

    LXRESULT QueryInterface(const LXIID& iid, void** out) override {
        if (out == nullptr) return LX_E_POINTER;
        if (iid == IID_ILXUnknown || iid == IID_IAsyncResult) {
            AddRef();
            *out = static_cast<IAsyncResult*>(this);
            return LX_OK;
        }
        *out = nullptr;
        return LX_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    LXRESULT GetLimit(int64_t* limit) override {
        if (limit == nullptr) return LX_E_POINTER;
        *limit = limit_;
        return LX_OK;
    }
    LXRESULT GetProgress(int64_t* length) override {
        if (length == nullptr) return LX_E_POINTER;
        *length = length_;
        return LX_OK;
    }
    LXRESULT GetStatus() override { return status_; }

private:
    std::atomic<uint32_t> refs_{1};
    const int64_t limit_;
    const int64_t length_;
    const LXRESULT status_;
};

// Writes little-endian, as RIFF requires; PutLe32 is built from two 16-bit halves.
void PutLe16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutLe32(unsigned char* p, uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

// Builds the 44-byte PCM WAV header for 16-bit samples. dataBytes is capped so that 36 + data
// still fits in 32 bits; at 44100 Hz stereo the byte rate is 44100 * 2 * 2 = 176400 and the block
// size is 4.
void MakeWavHeader(unsigned char* h, int rate, int channels, uint64_t dataBytes) {
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    std::memcpy(h, "RIFF", 4);
    PutLe32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);
    PutLe16(h + 22, static_cast<uint32_t>(channels));
    PutLe32(h + 24, static_cast<uint32_t>(rate));
    PutLe32(h + 28, static_cast<uint32_t>(rate * channels * 2));
    PutLe16(h + 32, static_cast<uint32_t>(channels * 2));
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, data);
}

constexpr int64_t kProgressStep = 1000000;  // 100 ms

}  // namespace

Recorder::~Recorder() { Stop(); }

// Reads one MPEG audio frame header from the first 4 bytes and accepts only layer III with a
// defined bitrate and rate. For MPEG-1 the frame size is 144 * kbps * 1000 / rate + padding, e.g.
// 128 kbps at 44100 Hz gives 417 or 418 bytes; the other versions use 72 and 576 samples.
bool Recorder::ParseMp3Header(const uint8_t* d, size_t size, Mp3Header* out) {
    if (size < 4 || d[0] != 0xFF || (d[1] & 0xE0) != 0xE0) return false;
    const int version = (d[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (d[1] >> 1) & 3;    // 1: layer III
    const int bitrateIndex = d[2] >> 4;
    const int rateIndex = (d[2] >> 2) & 3;
    const int padding = (d[2] >> 1) & 1;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    static constexpr int kRates[3] = {44100, 48000, 32000};
    static constexpr int kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    int rate = kRates[rateIndex];
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    const bool v1 = version == 3;
    const int kbps = v1 ? kBitratesV1[bitrateIndex] : kBitratesV2[bitrateIndex];
    out->sampleRate = rate;
    out->samplesPerFrame = v1 ? 1152 : 576;
    out->bitRateKbps = kbps;
    out->frameBytes = (v1 ? 144 : 72) * kbps * 1000 / rate + padding;
    return true;
}

// Any previous recording is stopped first, outside mutex_, since Stop locks it itself. PCM writes
// a WAV file, MP3 from an MP3 source copies packets unchanged, and any other MP3 is encoded with
// LAME at the source bitrate or 128 kbps.
bool Recorder::Start(const std::string& pathUtf8, int64_t limit100ns, IAsyncCallback* callback, int formatTag,
                     int flag, const Source& source) {
    Stop();
    if (formatTag != LXRECORD_MP3 && formatTag != LXRECORD_PCM) return false;
    if (limit100ns < 0 || source.sampleRate <= 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    FILE* f = std::fopen(pathUtf8.c_str(), "wb");
    if (f == nullptr) {
        EngineTrace("cannot record to %s: %s", pathUtf8.c_str(), std::strerror(errno));
        return false;
    }
    file_ = f;
    path_ = pathUtf8;
    limit_ = limit100ns;
    length_ = lastReported_ = 0;
    frames_ = dataBytes_ = 0;
    rate_ = source.sampleRate;
    channels_ = source.channels;
    sourceGeneration_ = source.generation;
    // Converts the limit from 100 ns units to frames, rounded to the nearest: 10 s (100000000) at
    // 44100 Hz gives 441000 frames; 0 means no limit.
    limitFrames_ = limit100ns > 0 ? static_cast<uint64_t>((limit100ns * rate_ + 5000000) / 10000000) : 0;
    failed_ = false;
    progressCalls_ = (flag & LXRECORD_FLAG_PROGRESS) != 0;
    if (formatTag == LXRECORD_PCM) {
        unsigned char header[44];
        MakeWavHeader(header, rate_, channels_, 0);
        // The header goes out now with a size of 0 and is rewritten with the real size in
        // CloseLocked.
        if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
            std::fclose(file_);
            file_ = nullptr;
            return false;
        }
        mode_ = Mode::Wav;
    } else if (source.isMp3) {
        mode_ = Mode::Mp3Copy;
    } else {
        lame_ = lame_init();
        lame_set_in_samplerate(lame_, rate_);
        lame_set_out_samplerate(lame_, rate_);
        lame_set_num_channels(lame_, channels_);
        lame_set_mode(lame_, channels_ == 1 ? MONO : JOINT_STEREO);
        lame_set_brate(lame_, source.bitRateKbps > 0 ? source.bitRateKbps : 128);
        lame_set_quality(lame_, 5);
        lame_set_bWriteVbrTag(lame_, 0);
        if (lame_init_params(lame_) < 0) {
            lame_close(lame_);
            lame_ = nullptr;
            std::fclose(file_);
            file_ = nullptr;
            return false;
        }
        mode_ = Mode::Mp3Encode;
    }
    // The recorder keeps its own reference to the callback until Stop releases it or FinishLocked
    // hands it to a report.
    if (callback != nullptr) callback->AddRef();
    callback_ = callback;
    // Raising the generation discards any report from the previous recording that is still on its
    // way to Deliver.
    ++generation_;
    return true;
}

bool Recorder::Active() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_ != Mode::Idle;
}

// True only while the recording belongs to the session with this generation; Adopt moves it to
// another session.
bool Recorder::ActiveFor(uint32_t generation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_ != Mode::Idle && generation == sourceGeneration_;
}

// Hands a running recording to a new session's source if the format still fits: a copy needs MP3
// packets, while PCM and encoding need the same rate and channel count. Otherwise the file is
// finished with LX_E_FAIL and the callback is told outside the lock.
bool Recorder::Adopt(const Source& source) {
    Report report;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (mode_ == Mode::Idle) return false;
        const bool fits = mode_ == Mode::Mp3Copy ? source.isMp3
                                                 : source.sampleRate == rate_ && source.channels == channels_;
        if (fits) {
            sourceGeneration_ = source.generation;
            return true;
        }
        EngineTrace("recording to %s ends: the reconnected stream has another format", path_.c_str());
        report = FinishLocked(LX_E_FAIL);
    }
    Deliver(report);
    return false;
}

bool Recorder::WantsPackets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_ == Mode::Mp3Copy;
}

bool Recorder::WantsPcm() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_ == Mode::Wav || mode_ == Mode::Mp3Encode;
}

// After the first failure every later write is skipped and returns false, so errno is traced only
// once; each write is flushed to the OS at once.
bool Recorder::WriteLocked(const void* data, size_t size) {
    if (size == 0) return true;
    if (failed_ || std::fwrite(data, 1, size, file_) != size || std::fflush(file_) != 0) {
        if (!failed_) EngineTrace("recording to %s failed: %s", path_.c_str(), std::strerror(errno));
        failed_ = true;
        return false;
    }
    return true;
}

void Recorder::CloseLocked() {
    if (file_ == nullptr) return;
    // LAME holds samples back; the flush writes what remains before the file is closed.
    if (mode_ == Mode::Mp3Encode && lame_ != nullptr) {
        lameBuffer_.resize(7200 + 1024);
        const int n = lame_encode_flush(lame_, lameBuffer_.data(), static_cast<int>(lameBuffer_.size()));
        if (n > 0) WriteLocked(lameBuffer_.data(), static_cast<size_t>(n));
    }
    if (mode_ == Mode::Wav) {
        unsigned char header[44];
        MakeWavHeader(header, rate_, channels_, dataBytes_);
        // The WAV header is rewritten in place with the final data size.
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(header, 1, sizeof header, file_);
    }
    if (std::fclose(file_) != 0 && !failed_) {
        EngineTrace("recording to %s failed at closing: %s", path_.c_str(), std::strerror(errno));
        failed_ = true;
    }
    file_ = nullptr;
    if (lame_ != nullptr) {
        lame_close(lame_);
        lame_ = nullptr;
    }
    mode_ = Mode::Idle;
}

bool Recorder::Stop() {
    // Takes invokeMutex_ before mutex_, the same order Deliver uses, so Stop waits for a callback
    // in progress and none starts for this recording afterwards. Returns whether a recording was
    // active.
    std::lock_guard<std::mutex> invoke(invokeMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;  // reports computed before this point are dropped
    const bool was = mode_ != Mode::Idle;
    CloseLocked();
    if (callback_ != nullptr) {
        callback_->Release();
        callback_ = nullptr;
    }
    return was;
}

// Checks in order: a write failure ends the recording with LX_E_FAIL, a reached limit ends it with
// LX_OK, and otherwise a progress report with status LX_FALSE is made when asked for and the
// length has grown by kProgressStep since the last one.
Recorder::Report Recorder::ProgressLocked() {
    Report r;
    if (failed_) return FinishLocked(LX_E_FAIL);
    if (limit_ > 0 && length_ >= limit_) return FinishLocked(LX_OK);
    if (progressCalls_ && callback_ != nullptr && length_ - lastReported_ >= kProgressStep) {
        lastReported_ = length_;
        r.due = true;
        r.length = length_;
        r.status = LX_FALSE;
        r.callback = callback_;
        // The report holds its own reference, so the callback outlives a Stop that runs before
        // Deliver; Deliver releases it.
        callback_->AddRef();
        r.generation = generation_;
        r.limit = limit_;
    }
    return r;
}

// Closes the file and moves the callback reference into the report; a write failure turns LX_OK
// into LX_E_FAIL, and with no callback the report is not due.
Recorder::Report Recorder::FinishLocked(LXRESULT status) {
    Report r;
    CloseLocked();
    if (failed_ && status == LX_OK) status = LX_E_FAIL;
    r.due = callback_ != nullptr;
    r.length = length_;
    r.status = status;
    r.callback = callback_;  // the recording's reference moves to the report
    callback_ = nullptr;
    r.generation = generation_;
    r.limit = limit_;
    return r;
}

// Invoke runs outside mutex_, so other recorder calls that take only mutex_ are not held while the
// client runs. A report whose generation is no longer current is dropped, but its reference is
// still released.
void Recorder::Deliver(Report report) {
    if (!report.due || report.callback == nullptr) return;
    std::lock_guard<std::mutex> invoke(invokeMutex_);
    bool current;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current = report.generation == generation_;
    }
    if (current) {
        auto* result = new AsyncResult(report.limit, report.length, report.status);
        report.callback->Invoke(result);
        result->Release();
    }
    report.callback->Release();
}

void Recorder::OnPacket(uint32_t generation, const uint8_t* data, size_t size) {
    Report report;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (mode_ != Mode::Mp3Copy || generation != sourceGeneration_) return;
        Mp3Header h;
        // Only whole frames go in, so the file starts at a frame boundary.
        if (!ParseMp3Header(data, size, &h)) return;
        // Frame length in 100 ns units: 1152 samples at 44100 Hz give 261224.
        const int64_t frameLength = static_cast<int64_t>(h.samplesPerFrame) * 10000000 / h.sampleRate;
        // The recording finishes without writing this frame when the frame would overshoot the
        // limit by more than half a frame: with a limit of 1000000 and a length of 900000, 900000
        // + 261224 exceeds 1130612, so it ends.
        if (limit_ > 0 && length_ + frameLength > limit_ + frameLength / 2) {
            report = FinishLocked(LX_OK);
        } else {
            WriteLocked(data, size);
            length_ += frameLength;
            report = ProgressLocked();
        }
    }
    Deliver(report);
}

void Recorder::OnPcm(uint32_t generation, const int16_t* samples, size_t frames) {
    Report report;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if ((mode_ != Mode::Wav && mode_ != Mode::Mp3Encode) || generation != sourceGeneration_) return;
        // Cuts the block to the frames left before the limit, so the file holds exactly
        // limitFrames_ frames.
        if (limitFrames_ > 0) frames = static_cast<size_t>(std::min<uint64_t>(frames, limitFrames_ - frames_));
        if (mode_ == Mode::Wav) {
            const size_t bytes = frames * static_cast<size_t>(channels_) * sizeof(int16_t);
            if (WriteLocked(samples, bytes)) dataBytes_ += bytes;
        } else {
            // The output buffer is frames * 5 / 4 + 7200 bytes, so 1152 frames give 8640.
            lameBuffer_.resize(frames * 5 / 4 + 7200);
            // For mono the same samples are passed as both left and right.
            const int n = channels_ == 1
                              ? lame_encode_buffer(lame_, samples, samples, static_cast<int>(frames),
                                                   lameBuffer_.data(), static_cast<int>(lameBuffer_.size()))
                              : lame_encode_buffer_interleaved(lame_, const_cast<short*>(samples),
                                                               static_cast<int>(frames), lameBuffer_.data(),
                                                               static_cast<int>(lameBuffer_.size()));
            if (n < 0) {
                failed_ = true;
            } else {
                WriteLocked(lameBuffer_.data(), static_cast<size_t>(n));
            }
        }
        frames_ += frames;
        // Length in 100 ns units from the frames taken: 441000 frames at 44100 Hz give 100000000.
        length_ = static_cast<int64_t>(frames_ * 10000000ull / static_cast<uint64_t>(rate_));
        if (limitFrames_ > 0 && frames_ >= limitFrames_) {
            report = FinishLocked(LX_OK);
        } else {
            report = ProgressLocked();
        }
    }
    Deliver(report);
}

void Recorder::OnSourceEnded(uint32_t generation) {
    Report report;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a recording with a limit ends with its source, with LX_E_FAIL because the limit was
        // not reached; one without a limit is left open.
        if (mode_ == Mode::Idle || limit_ <= 0 || generation != sourceGeneration_) return;
        report = FinishLocked(LX_E_FAIL);
    }
    Deliver(report);
}

}  // namespace lxengine
