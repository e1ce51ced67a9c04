// "LinerCartoon": cross-fades of a control's old look into its new one and fade-ins of shown
// controls, drawn from a snapshot through the control's own DrawInState/DrawAt.
// User-interface thread only.
#include "directui/LinerCartoon.h"

#include <algorithm>

#include "directui/Control.h"
#include "platform/gfx/Graphics.h"

std::unique_ptr<IControlEffect> CLinerCartoon::Create(int kind) {
    if (kind != anim::kEnter && kind != anim::kLeave && kind != anim::kShown) return nullptr;
    return std::unique_ptr<IControlEffect>(new CLinerCartoon(kind));
}

uint32_t CLinerCartoon::Flags() const {
    // Fade-in: the snapshot replaces the control and its children; cross-fade: the old look is
    // laid over the new one.
    return m_kind == anim::kShown ? (PAINT_BEFORE | PAINT_SKIP_CHILDREN) : (PAINT_SELF_TOO | PAINT_AFTER);
}

void CLinerCartoon::Start(CControl* control, int kind, const AnimationParams&) {
    m_kind = kind;
    const Rect r = control->GetClientRect();
    m_before.Resize(std::max(1, r.width), std::max(1, r.height));
    m_before.Fill({0, 0, m_before.Width(), m_before.Height()}, 0);
    if (kind == anim::kShown) {
        m_duration = kShowMs;
        m_opacity = 0;
        return;
    }
    m_duration = kFadeMs;
    m_opacity = 255;
    Graphics g(m_before);
    DrawRecord record;
    record.state = kind == anim::kEnter ? 0 : DrawRecord::kHot;
    record.graphics = &g;
    record.width = static_cast<float>(r.width);
    record.height = static_cast<float>(r.height);
    control->DrawInState(&record);
}

bool CLinerCartoon::Step(uint32_t elapsed_ms) {
    const uint32_t t = std::min(elapsed_ms, m_duration);
    const uint32_t shown = 255 * t / m_duration;
    m_opacity = static_cast<uint8_t>(m_kind == anim::kShown ? shown : 255 - shown);
    return elapsed_ms < m_duration;
}

void CLinerCartoon::Draw(CControl* control, Graphics& g, uint32_t) {
    const Rect r = control->GetClientRect();
    if (m_kind == anim::kShown) {
        // The control with its children as it is now, at the effect's opacity.
        m_before.Resize(std::max(1, r.width), std::max(1, r.height));
        m_before.Fill({0, 0, m_before.Width(), m_before.Height()}, 0);
        {
            Graphics snapshot(m_before);
            control->DrawAt(snapshot, r, true);
        }
    }
    g.DrawSurface(m_before, r, {0, 0, r.width, r.height}, m_opacity);
}
