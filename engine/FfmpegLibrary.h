// FFmpeg, loaded with dlopen instead of at process start: its libraries pull in a closure of some
// 150 shared objects whose loading costs more than a local stream takes to answer. Loading starts
// in the background when an engine, decoder or measurement is created, so it overlaps with the
// first connection; the FFmpeg functions the engine calls are forwarding definitions (hidden in
// the library) that wait for the load.
// Threading: thread-safe; the load runs once.
#pragma once

namespace lxengine {

class FfmpegLibrary {
public:
    // Starts loading in the background (once); returns at once.
    static void Prefetch();
    // Waits for the load; false when FFmpeg could not be loaded (then every FFmpeg call fails).
    static bool Ready();
    // Joins the background load. Called when an engine object or a measurement ends, so that
    // unloading the library never has to join a thread that is still inside dlopen (the loader's
    // lock is held while the library's destructors run: that join would never return).
    static void FinishPrefetch();
};

}  // namespace lxengine
