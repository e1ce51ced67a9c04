// The scripted engine of the playback tests.
#include "tests/playback/FakeEngine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/Paths.h"
#include "platform/Text.h"

// The engine the next Create hands out. A test points it at its own instance before CMedia creates
// its engine; a null value makes creation fail.
FakeEngine* FakeEngine::next = nullptr;
// Measure's answers by stream address, in milliseconds. An address that is not listed measures -1,
// which the speed tests expect for a station without an answer.
std::map<std::u16string, int> FakeEngine::measure_results;

// Stands in for the engine library's creation export. It copies the notify target, so every later
// Post* call reaches the window that CMedia named.
LXRESULT FakeEngine::Create(IPlayerEngine** engine, const LXNotifyTarget* target) {
    *engine = next;
    // The out pointer is already written, so a null next gives a null engine together with
    // LX_E_FAIL.
    if (!next) return LX_E_FAIL;
    next->target = *target;
    return LX_OK;
}

// Runs on the speed-test worker and only reads the map, so a test must fill measure_results before
// it starts the worker.
int32_t FakeEngine::Measure(const char16_t* address) {
    auto it = measure_results.find(address);
    return it == measure_results.end() ? -1 : it->second;
}

LXRESULT FakeEngine::QueryInterface(const LXIID& iid, void** out) {
    // Each interface is a separate base, so each static_cast yields that base's own subobject
    // pointer; ILXUnknown is answered with the IPlayerEngine base.
    if (iid == IID_IPlayerOption) {
        *out = static_cast<IPlayerOption*>(this);
    } else if (iid == IID_IPlayerProxy) {
        *out = static_cast<IPlayerProxy*>(this);
    } else if (iid == IID_IPlayerEngine || iid == IID_ILXUnknown) {
        *out = static_cast<IPlayerEngine*>(this);
    } else {
        *out = nullptr;
        return LX_E_NOINTERFACE;
    }
    // Only a successful query counts a reference, as AddRef does; a refused query leaves refs
    // alone.
    ++refs;
    return LX_OK;
}

LXRESULT FakeEngine::Open(const char16_t* address, int32_t) {
    ++generation;  // a running recording goes on, as in the engine
    opened.emplace_back(address);
    // The generation is raised before OPENING is posted, so this state already carries the new
    // generation and the logic can drop whatever the earlier open still has queued.
    PostState(LXSTATE_OPENING);
    return LX_OK;
}

LXRESULT FakeEngine::Play() {
    ++plays;
    // The call is counted before the refusal, so plays also counts refused starts.
    if (fail_play) return LX_E_UNEXPECTED;
    // A PLAYING state is posted only when resuming from a pause; after Open the test posts the
    // states itself.
    if (state == LXSTATE_PAUSED) PostState(LXSTATE_PLAYING);
    return LX_OK;
}

LXRESULT FakeEngine::Pause() {
    ++pauses;
    PostState(LXSTATE_PAUSED);
    return LX_OK;
}

LXRESULT FakeEngine::Stop() {
    ++stops;
    // Stop ends a recording too, and starts a new generation, so notifications queued before the
    // stop arrive with an older generation.
    recording = false;
    ++generation;
    PostState(LXSTATE_STOPPED);
    return LX_OK;
}

LXRESULT FakeEngine::Seek(int64_t position) {
    seeks.push_back(position);
    return LX_OK;
}

LXRESULT FakeEngine::GetPosition(int64_t* position) {
    *position = 0;
    return LX_OK;
}

LXRESULT FakeEngine::SetVolume(int32_t v) {
    volume = v;
    return LX_OK;
}

LXRESULT FakeEngine::SetMute(bool m) {
    mute = m;
    return LX_OK;
}

int32_t FakeEngine::GetStreamTitle(char16_t* buffer, int32_t capacity) {
    // Every stream is reported as having no title: an empty string of length 0.
    if (capacity > 0) buffer[0] = 0;
    return 0;
}

int32_t FakeEngine::GetErrorText(char16_t* buffer, int32_t capacity) {
    if (capacity <= 0) return 0;
    // At most capacity-1 characters are copied to leave room for the terminator, e.g. capacity 5
    // and "Audio device" give "Audi" and a return value of 4.
    const size_t n = std::min(error_text.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(error_text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int32_t>(n);
}

LXRESULT FakeEngine::GetMediaInfo(LXMediaInfo* out) {
    *out = info;
    return LX_OK;
}

LXRESULT FakeEngine::StartRecord(const char16_t* path, int64_t, IAsyncCallback* callback, int32_t formatTag, int32_t) {
    // As the engine: the file must be creatable in an existing folder.
    if (formatTag != LXRECORD_MP3 || !IsDirectory(ParentPath(path))) return LX_E_FAIL;
    // Opening the stream creates an empty file on disk. If that fails, StartRecord fails before
    // any recording state changes.
    std::ofstream f(NativePath(path), std::ios::binary);
    if (!f) return LX_E_FAIL;
    records.emplace_back(path);
    recording = true;
    // The callback is kept so that FailRecording can end this recording.
    record_callback = callback;
    return LX_OK;
}

LXRESULT FakeEngine::StopRecord(bool) {
    ++record_stops;
    const bool was = recording;
    recording = false;
    record_callback = nullptr;
    // LX_FALSE tells the caller that no recording was running.
    return was ? LX_OK : LX_FALSE;
}

LXRESULT FakeEngine::SetOption(int32_t option, int64_t value) {
    options[option] = value;
    return LX_OK;
}

LXRESULT FakeEngine::GetOption(int32_t option, int64_t* value) {
    *value = options[option];
    return LX_OK;
}

LXRESULT FakeEngine::SetProxy(const char16_t* text, int32_t, int32_t) {
    proxies.emplace_back(text);
    return LX_OK;
}

void FakeEngine::PostState(int s) {
    state = s;
    // The generation travels in the second message parameter, so the receiver can compare it with
    // the generation it currently expects.
    target.post(target.context, LXMSG_STATE, static_cast<uintptr_t>(s), static_cast<intptr_t>(generation));
}

void FakeEngine::PostBuffer(int percent) {
    target.post(target.context, LXMSG_BUFFER, static_cast<uintptr_t>(percent), static_cast<intptr_t>(generation));
}

void FakeEngine::PostPosition(int64_t position) {
    target.post(target.context, LXMSG_POSITION, static_cast<uintptr_t>(position), static_cast<intptr_t>(generation));
}

void FakeEngine::PostSpectrum(int count) {
    // The array goes to the receiver with the message. It is freed here only when post reports
    // failure, because then no receiver will ever get it.
    auto* values = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(count)));
    for (int i = 0; i < count; ++i) values[i] = static_cast<float>(i);
    if (!target.post(target.context, LXMSG_SPECTRUM, reinterpret_cast<uintptr_t>(values), count)) std::free(values);
}

namespace {

// A final report as the engine gives it to a recording's callback.
class FinalResult final : public IAsyncResult {
public:
    explicit FinalResult(LXRESULT status) : status_(status) {}
    LXRESULT QueryInterface(const LXIID&, void** out) override {
        *out = nullptr;
        return LX_E_NOINTERFACE;
    }
    // The object lives on FailRecording's stack, so reference counting does nothing and always
    // reports 1.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    LXRESULT GetLimit(int64_t* limit) override {
        *limit = 0;
        return LX_OK;
    }
    LXRESULT GetProgress(int64_t* length) override {
        *length = 0;
        return LX_OK;
    }
    LXRESULT GetStatus() override { return status_; }

private:
    LXRESULT status_;
};

}  // namespace

void FakeEngine::FailRecording() {
    // Without a callback there is no recording to end.
    if (!record_callback) return;
    FinalResult result(LX_E_FAIL);
    // The callback is copied and the fields are cleared before Invoke, so a callback that asks
    // about the recording, or starts a new one, already finds this one ended.
    IAsyncCallback* callback = record_callback;
    recording = false;
    record_callback = nullptr;
    callback->Invoke(&result);
}
