// The library's exported functions; everything else stays hidden.
#include <new>

#include "AudioDecoder.h"
#include "EngineText.h"
#include "FfmpegLibrary.h"
#include "LXPlayer.h"
#include "PlayerEngine.h"
#include "ProxySettings.h"
#include "Session.h"

// The FFmpeg load is started before the engine is built so it runs alongside setup; a null target
// becomes an empty LXNotifyTarget, and if allocation fails *engine stays null and LX_E_FAIL is
// returned.
extern "C" LXPLAYER_EXPORT LXRESULT CreatePlayerEngine(IPlayerEngine** engine, const LXNotifyTarget* target) {
    if (engine == nullptr) return LX_E_POINTER;
    *engine = nullptr;
    lxengine::FfmpegLibrary::Prefetch();  // overlaps with the first connection
    auto* created = new (std::nothrow) lxengine::PlayerEngine(target != nullptr ? *target : LXNotifyTarget{});
    if (created == nullptr) return LX_E_FAIL;
    *engine = created;
    return LX_OK;
}

// A null or empty address returns -1 without starting anything; otherwise Session::Measure's
// result is returned after FinishPrefetch has joined the background load, so no loader thread
// outlives the call.
extern "C" LXPLAYER_EXPORT int32_t MeasureStreamSpeed(const char16_t* address) {
    if (address == nullptr || *address == 0) return -1;
    lxengine::FfmpegLibrary::Prefetch();  // overlaps with the first connection
    const int32_t ms = lxengine::Session::Measure(lxengine::ToUtf8(address), lxengine::ProxySettings::ProcessDefault());
    lxengine::FfmpegLibrary::FinishPrefetch();
    return ms;
}

extern "C" LXPLAYER_EXPORT void CancelStreamMeasurements() { lxengine::Session::CancelMeasurements(); }

extern "C" LXPLAYER_EXPORT LXRESULT CreateDecoder(IAudioDecoder** decoder) {
    if (decoder == nullptr) return LX_E_POINTER;
    lxengine::FfmpegLibrary::Prefetch();  // overlaps with the first connection
    *decoder = new (std::nothrow) lxengine::AudioDecoder();
    return *decoder != nullptr ? LX_OK : LX_E_FAIL;
}
