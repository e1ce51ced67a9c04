// The animation registry: effect factories by name ("LinerCartoon"), and per host window the
// effects running on its controls. A control plays the effect its animation name chooses; a
// control without one (or a kind the effect does not play) completes at once: DUI_ANIMATIONSTARTED
// (code 404) and DUI_ANIMATIONSTOPPED (code 405) back to back. Running effects are advanced by
// the host's tick (CCartoonMessageLoop) and draw themselves in CControl::Paint.
// Threading: user-interface thread only (one registry per process, used by that thread).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "directui/ControlMessages.h"
#include "platform/gfx/Rect.h"

class CControl;
class Graphics;

// Animation kinds the framework starts.
namespace anim {
constexpr int kEnter = 0;      // the pointer entered a button
constexpr int kPress = 1;      // a button was pressed (stopped on release)
constexpr int kLeave = 2;      // the pointer left a button
constexpr int kShown = 5;
constexpr int kHidden = 6;
constexpr int kActivated = 10;
constexpr int kDeactivated = 12;
constexpr int kRestored = 14;
constexpr int kMinimised = 15;
}  // namespace anim

constexpr int32_t kAnimationStartedCode = 404;
constexpr int32_t kAnimationFinishedCode = 405;

// Sent with DUI_ANIMATIONSTARTED/STOPPED (and forwarded to the parent as DUI_NOTIFY).
struct AnimationNotifyRecord : NotifyRecord {
    int32_t kind = 0;
};

// The control's state byte and a free parameter block; StopAnimation matches them.
struct AnimationParams {
    uint8_t state = 0;
    uint8_t block[16] = {};
    bool operator==(const AnimationParams&) const = default;
};

// One running effect on one control.
class IControlEffect {
public:
    virtual ~IControlEffect() = default;
    // PAINT_BEFORE / PAINT_AFTER (when it draws), PAINT_SELF_TOO (the control still draws
    // itself), PAINT_SKIP_CHILDREN.
    virtual uint32_t Flags() const = 0;
    virtual void Start(CControl* control, int kind, const AnimationParams& params) = 0;
    // Moves to `elapsed_ms` after the start; false once the effect has played out.
    virtual bool Step(uint32_t elapsed_ms) = 0;
    // Draws into the control's graphics (local coordinates) at `stage` (PAINT_BEFORE or PAINT_AFTER).
    virtual void Draw(CControl* control, Graphics& g, uint32_t stage) = 0;
};

// Makes the effect for a kind, or nullptr when the effect does not play that kind.
using EffectFactory = std::function<std::unique_ptr<IControlEffect>(int kind)>;

class CAnimationRegistry {
public:
    // The registry with "LinerCartoon" registered, created on first use.
    static CAnimationRegistry& Instance();

    void RegisterEffect(const std::u16string& name, EffectFactory factory);
    // Starts the control's effect for `kind` (replacing one it is playing). False when nothing
    // plays (then both notices were sent at once).
    bool StartAnimation(CControl* control, int kind, const AnimationParams& params = {});
    // Ends the control's effect started with `params`: 405 is sent and the effect deleted.
    bool StopAnimation(CControl* control, const AnimationParams& params = {});

    void RegisterWindow(HWND window, CControl* root);
    void UnregisterWindow(HWND window);
    // Advances the window's effects to `now` (tick count). True while any runs; `area` receives
    // the root-coordinate area they cover.
    bool Tick(HWND window, uint32_t now, Rect& area);
    // Ends the effects that played out in the last Tick (405 each).
    void AfterTick(HWND window);

    // Paint hooks: PAINT_SELF when the control plays nothing, else its effects' flags.
    bool HasEffects() const { return m_running > 0; }
    uint32_t EffectFlags(const CControl* control) const;
    void DrawEffects(CControl* control, Graphics& g, uint32_t stage);
    // A control going away loses its effects without notices.
    void ForgetControl(const CControl* control);
    bool IsPlaying(const CControl* control) const;

    // Tests replace the tick source.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

private:
    CAnimationRegistry();
    struct Record {
        CControl* control = nullptr;
        int kind = 0;
        AnimationParams params;
        uint32_t start = 0;
        std::unique_ptr<IControlEffect> effect;
        bool done = false;
    };
    struct Window {
        CControl* root = nullptr;
        std::vector<Record> records;
    };
    static void Notify(CControl* control, UINT msg, int32_t code, int kind);
    void Count();

    std::map<std::u16string, EffectFactory> m_factories;
    std::map<HWND, Window> m_windows;
    size_t m_running = 0;
    std::function<uint32_t()> m_clock;
};
