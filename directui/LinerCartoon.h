// "LinerCartoon", the framework's effect: a linear cross-fade from the look a control had to the
// look it has (pointer entering or leaving: 160 ms) and a fade-in when a control or window is
// shown (200 ms). Other kinds complete at once.
// Threading: user-interface thread only.
#pragma once

#include <memory>

#include "directui/AnimationRegistry.h"
#include "platform/gfx/Surface.h"

class CLinerCartoon : public IControlEffect {
public:
    static constexpr uint32_t kFadeMs = 160;
    static constexpr uint32_t kShowMs = 200;

    // The effect for `kind`, or nullptr for kinds it does not play.
    static std::unique_ptr<IControlEffect> Create(int kind);

    uint32_t Flags() const override;
    void Start(CControl* control, int kind, const AnimationParams& params) override;
    bool Step(uint32_t elapsed_ms) override;
    void Draw(CControl* control, Graphics& g, uint32_t stage) override;

    // Opacity of the old look (cross-fade) or of the control (fade-in), 0..255.
    uint8_t Opacity() const { return m_opacity; }

private:
    explicit CLinerCartoon(int kind) : m_kind(kind) {}
    int m_kind;
    uint32_t m_duration = kFadeMs;
    uint8_t m_opacity = 255;
    Surface m_before;  // the look before the change (cross-fade) or the control itself (fade-in)
};
