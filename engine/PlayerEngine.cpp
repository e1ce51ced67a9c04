// The engine object (see the header).
#include "PlayerEngine.h"

#include <algorithm>

#include "AudioDevice.h"
#include "EngineText.h"
#include "FfmpegLibrary.h"
#include "Notifier.h"
#include "Recorder.h"
#include "Session.h"

namespace lxengine {
namespace {

// Copies `text` into the caller's buffer of `capacity` units, cut to fit, zero-terminated.
int32_t CopyOut(const std::u16string& text, char16_t* buffer, int32_t capacity) {
    // A null buffer or a capacity of 0 or less writes nothing and returns 0; otherwise the text is
    // cut to capacity - 1 units to leave room for the terminator, e.g. 10 units into capacity 5
    // copies 4 and returns 4.
    if (buffer == nullptr || capacity <= 0) return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int32_t>(n);
}

}  // namespace

PlayerEngine::PlayerEngine(const LXNotifyTarget& target)
    : notifier_(std::make_shared<Notifier>(target)), recorder_(std::make_shared<Recorder>()) {}

// Order matters: the notifier closes first so no state reaches the client, the current sound is
// written and the recording stopped, then Admit(0) shuts every session out of the device before
// all sessions are stopped and joined, and only then is the device dropped.
PlayerEngine::~PlayerEngine() {
    notifier_->Close();
    if (current_) current_->FeedRecorder();
    recorder_->Stop();
    if (device_) device_->Admit(0);
    RetireCurrent();
    for (auto& s : retired_) s->Join();
    retired_.clear();
    device_.reset();  // the last reference: the output closes here
}

// All three interfaces share this one reference count; a successful query adds a reference that
// the caller must release.
LXRESULT PlayerEngine::QueryInterface(const LXIID& iid, void** out) {
    if (out == nullptr) return LX_E_POINTER;
    if (iid == IID_ILXUnknown || iid == IID_IPlayerEngine) {
        *out = static_cast<IPlayerEngine*>(this);
    } else if (iid == IID_IPlayerOption) {
        *out = static_cast<IPlayerOption*>(this);
    } else if (iid == IID_IPlayerProxy) {
        *out = static_cast<IPlayerProxy*>(this);
    } else {
        *out = nullptr;
        return LX_E_NOINTERFACE;
    }
    AddRef();
    return LX_OK;
}

uint32_t PlayerEngine::AddRef() { return ++refs_; }

// FinishPrefetch is static, so calling it after delete touches no member; it joins a background
// FFmpeg load still running when the last engine reference goes.
uint32_t PlayerEngine::Release() {
    const uint32_t left = --refs_;
    if (left == 0) {
        delete this;
        FfmpegLibrary::FinishPrefetch();
    }
    return left;
}

int PlayerEngine::GetState() { return notifier_->LastState(); }

// Asks the session to stop but does not wait; it stays in retired_ until ReapFinished or the
// destructor joins it.
void PlayerEngine::RetireCurrent() {
    if (!current_) return;
    current_->RequestStop();
    retired_.push_back(std::move(current_));
    current_.reset();
}

// Joins only sessions that report Finished, so Open and Stop never block on one that is still
// shutting down.
void PlayerEngine::ReapFinished() {
    for (auto it = retired_.begin(); it != retired_.end();) {
        if ((*it)->Finished()) {
            (*it)->Join();
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t PlayerEngine::LiveSessions() const { return retired_.size() + (current_ ? 1 : 0); }

bool PlayerEngine::DeviceOpen() const { return device_ && device_->IsOpen(); }

int PlayerEngine::Splices() const { return current_ ? current_->Splices() : 0; }

// The square maps volume 50 to gain 0.25 and volume 10 to 0.01.
float PlayerEngine::Gain() const {
    if (mute_) return 0.0f;
    const float v = static_cast<float>(volume_) / 100.0f;
    return v * v;  // closer to how loud the steps sound than a straight line
}

LXRESULT PlayerEngine::Open(const char16_t* address, int32_t /*flags*/) {
    if (address == nullptr || *address == 0) return LX_E_INVALIDARG;
    // A recording keeps running: the new session takes it over once its sound comes (or ends it
    // when that sound cannot go into the same file). What the old one played is written first.
    if (current_) current_->FeedRecorder();
    RetireCurrent();
    ReapFinished();
    // The output kind is read here, so a change to LXOPTION_AUDIO_OUTPUT takes effect at the next
    // Open; a device of the other kind is shut to every generation and left to close when idle.
    const bool nullOutput = output_ == LXOUTPUT_NULL;
    if (device_ && device_->IsNull() != nullOutput) {
        device_->Admit(0);
        device_->CloseWhenIdle();
        device_.reset();
    }
    if (!device_) device_ = std::make_shared<AudioDevice>(nullOutput);
    Session::Config config;
    config.address = ToUtf8(address);
    config.proxy = proxy_;
    config.bufferSeconds = bufferSeconds_;
    config.nullOutput = nullOutput;
    config.device = device_;
    config.spectrum = spectrum_;
    config.gain = Gain();
    config.notifier = notifier_;
    config.recorder = recorder_;
    // A fresh generation tags this session's notifications, and admitting only it to the device
    // refuses sound from retired sessions that are still winding down.
    config.generation = notifier_->NewGeneration();
    device_->Admit(config.generation);
    notifier_->PostState(config.generation, LXSTATE_OPENING);
    current_ = std::make_shared<Session>(std::move(config));
    current_->Start();
    return LX_OK;
}

LXRESULT PlayerEngine::Play() {
    if (!current_) return LX_E_UNEXPECTED;
    current_->Play();
    return LX_OK;
}

LXRESULT PlayerEngine::Pause() { return current_ ? current_->Pause() : LX_E_UNEXPECTED; }

// Unlike Open, Stop ends any recording, and it posts STOPPED under a new generation that no
// session owns, so the device admits none.
LXRESULT PlayerEngine::Stop() {
    if (current_) current_->FeedRecorder();
    recorder_->Stop();
    RetireCurrent();
    ReapFinished();
    const uint32_t generation = notifier_->NewGeneration();
    if (device_) {
        device_->Admit(generation);
        device_->CloseWhenIdle();
    }
    notifier_->PostState(generation, LXSTATE_STOPPED);
    return LX_OK;
}

LXRESULT PlayerEngine::Seek(int64_t position) { return current_ ? current_->Seek(position) : LX_E_UNEXPECTED; }

LXRESULT PlayerEngine::GetPosition(int64_t* position) {
    if (position == nullptr) return LX_E_POINTER;
    *position = current_ ? current_->Position() : 0;
    return LX_OK;
}

LXRESULT PlayerEngine::SetVolume(int32_t volume) {
    // Out-of-range values are clamped, e.g. 150 becomes 100 and -5 becomes 0.
    volume_ = std::clamp(volume, 0, 100);
    if (current_) current_->SetGain(Gain());
    return LX_OK;
}

LXRESULT PlayerEngine::SetMute(bool mute) {
    mute_ = mute;
    if (current_) current_->SetGain(Gain());
    return LX_OK;
}

uint32_t PlayerEngine::GetGeneration() { return notifier_->Generation(); }

int32_t PlayerEngine::GetStreamTitle(char16_t* buffer, int32_t capacity) {
    return CopyOut(current_ ? current_->Title() : std::u16string(), buffer, capacity);
}

LXRESULT PlayerEngine::GetMediaInfo(LXMediaInfo* info) {
    if (info == nullptr) return LX_E_POINTER;
    *info = current_ ? current_->MediaInfo() : LXMediaInfo{};
    return LX_OK;
}

LXRESULT PlayerEngine::StartRecord(const char16_t* path, int64_t limit, IAsyncCallback* callback, int32_t formatTag,
                                   int32_t flag) {
    // The limit goes to the recorder in 100 ns units; 0 means no limit.
    if (path == nullptr || *path == 0 || limit < 0) return LX_E_INVALIDARG;
    if (formatTag != LXRECORD_MP3 && formatTag != LXRECORD_PCM) return LX_E_INVALIDARG;
    Recorder::Source source;
    // Without a session that can supply a source, any recording already running is stopped as
    // well.
    if (!current_ || !current_->RecordSource(&source)) {
        recorder_->Stop();
        return LX_E_UNEXPECTED;
    }
    if (!recorder_->Start(ToUtf8(path), limit, callback, formatTag, flag, source)) return LX_E_FAIL;
    current_->BeginRecording();
    return LX_OK;
}

// The flag is ignored; LX_FALSE tells the caller that no recording was active.
LXRESULT PlayerEngine::StopRecord(bool /*flag*/) {
    if (current_) current_->FeedRecorder();
    return recorder_->Stop() ? LX_OK : LX_FALSE;
}

int32_t PlayerEngine::GetErrorText(char16_t* buffer, int32_t capacity) {
    return CopyOut(current_ ? ToUtf16(current_->ErrorText()) : std::u16string(), buffer, capacity);
}

LXRESULT PlayerEngine::SetOption(int32_t option, int64_t value) {
    switch (option) {
        case LXOPTION_SPECTRUM:
            spectrum_ = value != 0;
            if (current_) current_->SetSpectrum(spectrum_);
            return LX_OK;
        // The buffer time is only stored and goes into the next Open's session config; the running
        // session keeps its own value.
        case LXOPTION_BUFFER_TIME:
            if (value < 0 || value > 60) return LX_E_INVALIDARG;
            bufferSeconds_ = static_cast<int>(value);
            return LX_OK;
        case LXOPTION_AUDIO_OUTPUT:
            if (value != LXOUTPUT_DEVICE && value != LXOUTPUT_NULL) return LX_E_INVALIDARG;
            output_ = static_cast<int>(value);
            return LX_OK;
        default:
            return LX_E_INVALIDARG;
    }
}

LXRESULT PlayerEngine::GetOption(int32_t option, int64_t* value) {
    if (value == nullptr) return LX_E_POINTER;
    switch (option) {
        case LXOPTION_SPECTRUM: *value = spectrum_ ? 1 : 0; return LX_OK;
        case LXOPTION_BUFFER_TIME: *value = bufferSeconds_; return LX_OK;
        case LXOPTION_AUDIO_OUTPUT: *value = output_; return LX_OK;
        default: return LX_E_INVALIDARG;
    }
}

// Disabling passes a default ProxySettings, which clears the proxy; text that fails to parse
// leaves both the engine's setting and the process default unchanged, and the process default is
// what MeasureStreamSpeed uses.
LXRESULT PlayerEngine::SetProxy(const char16_t* text, int32_t type, int32_t enabled) {
    ProxySettings proxy;
    if (enabled != 0) {
        if (!ProxySettings::Parse(text != nullptr ? std::u16string_view(text) : std::u16string_view(), type, &proxy)) {
            return LX_E_INVALIDARG;
        }
    }
    proxy_ = proxy;
    ProxySettings::SetProcessDefault(proxy);
    return LX_OK;
}

}  // namespace lxengine
