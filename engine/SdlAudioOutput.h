// Plays through SDL2's audio device. SDL is initialised once per process for audio only,
// without its signal handlers (SIGINT and SIGTERM stay with the host program).
// Threading: Open/SetPaused/Close on the thread AudioDevice allows; SDL calls the pull on its
// audio thread.
#pragma once

#include <SDL2/SDL.h>

#include "AudioOutput.h"

namespace lxengine {

class SdlAudioOutput final : public AudioOutput {
public:
    // Initialises SDL's audio part ahead of time (a slow step on some systems); each true result
    // must be matched by one ReleaseAudio. Any thread.
    static bool AcquireAudio();
    static void ReleaseAudio();

    ~SdlAudioOutput() override;
    bool Open(int sampleRate, int channels, PullFunction pull) override;
    void SetPaused(bool paused) override;
    void Close() override;
    std::string ErrorText() const override { return error_; }

private:
    static void Callback(void* self, Uint8* stream, int len);

    PullFunction pull_;
    int channels_ = 2;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;  // holds one AcquireAudio
    std::string error_;
};

}  // namespace lxengine
