// Loading the bundled default skin (goal: at most 50 ms), and recolouring all its images with a
// preset tone. The packages are the ones the build put beside this program (bin/skin/).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "directui/SkinLoader.h"
#include "platform/Text.h"
#include "platform/gfx/Bitmap.h"

namespace {

// Builds the path of a file in skin/ next to the running executable.
std::u16string Package(const char* file) {
    char exe[4096];
    // readlink adds no terminator, so n gives the length; if it fails, dir is empty, rfind gives
    // npos, npos+1 is 0, and the result is the relative "skin/" + file.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1);
    return Utf8ToUtf16(dir + "skin/" + file);
}

void BM_LoadBundledSkin(benchmark::State& state, const char* file) {
    const std::u16string path = Package(file);
    for (auto _ : state) {
        // A new loader on each iteration, so every pass loads the package from scratch.
        CSkinLoader loader;
        if (!loader.LoadSkin(path)) {
            state.SkipWithError("LoadSkin failed");
            break;
        }
        // Fetches one image so that the load's result is used.
        benchmark::DoNotOptimize(loader.GetImage(u"window_bk.png"));
    }
}
BENCHMARK_CAPTURE(BM_LoadBundledSkin, default, "default.zip")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadBundledSkin, dark, "dark.zip")->Unit(benchmark::kMillisecond);

void BM_TintDefaultSkin(benchmark::State& state) {
    CSkinLoader loader;
    // After SkipWithError the timed loop does not run.
    if (!loader.LoadSkin(Package("default.zip"))) state.SkipWithError("LoadSkin failed");
    const auto names = loader.ImageNames();
    uint32_t tone = 0xFFC2413Bu;
    for (auto _ : state) {
        // The XOR flips one bit of the red channel, so the tone alternates between 0xFFC3413B and
        // 0xFFC2413B and never repeats on consecutive passes.
        loader.SetTone(tone ^= 0x00010000u);
        for (const auto& name : names) benchmark::DoNotOptimize(loader.GetImage(name));
    }
    // Reports how many images each pass recoloured.
    state.counters["images"] = static_cast<double>(names.size());
}
BENCHMARK(BM_TintDefaultSkin)->Unit(benchmark::kMillisecond);

}  // namespace
