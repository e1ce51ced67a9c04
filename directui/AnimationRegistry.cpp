// The animation registry: factories, running effects per host window, their ticks and the paint
// hooks CControl::Paint calls. User-interface thread only.
#include "directui/AnimationRegistry.h"

#include <algorithm>

#include "directui/CartoonMessageLoop.h"
#include "directui/Control.h"
#include "directui/LinerCartoon.h"
#include "platform/Sync.h"

CAnimationRegistry& CAnimationRegistry::Instance() {
    static CAnimationRegistry registry;
    return registry;
}

// The default clock is GetTickCount. Only "LinerCartoon" is registered at construction; other
// effects come through RegisterEffect.
CAnimationRegistry::CAnimationRegistry() : m_clock([] { return GetTickCount(); }) {
    RegisterEffect(u"LinerCartoon", [](int kind) { return CLinerCartoon::Create(kind); });
}

void CAnimationRegistry::RegisterEffect(const std::u16string& name, EffectFactory factory) {
    // Registering a name again replaces its factory.
    m_factories[name] = std::move(factory);
}

void CAnimationRegistry::Notify(CControl* control, UINT msg, int32_t code, int kind) {
    // The record lives on the stack; the pointer sent as lParam is valid only while the send runs.
    AnimationNotifyRecord record;
    record.sender = control;
    record.id = control->GetId();
    record.code = code;
    record.kind = kind;
    SendControlMessage(control, msg, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(&record));
}

// Recomputed from scratch after every change as the record total across all windows; HasEffects
// reads it during paint.
void CAnimationRegistry::Count() {
    m_running = 0;
    for (auto& [hwnd, w] : m_windows) m_running += w.records.size();
}

bool CAnimationRegistry::StartAnimation(CControl* control, int kind, const AnimationParams& params) {
    if (!control) return false;
    // An effect is made only when the host window is registered and the control's animation name
    // has a factory. A factory may still return null for a kind it does not play; in each of these
    // cases nothing is stored and both notices go out.
    const HWND hwnd = GetHost(control);
    auto window = m_windows.find(hwnd);
    auto factory = m_factories.find(control->GetAnimationName());
    std::unique_ptr<IControlEffect> effect;
    if (window != m_windows.end() && factory != m_factories.end()) effect = factory->second(kind);
    if (!effect) {
        Notify(control, DUI_ANIMATIONSTARTED, kAnimationStartedCode, kind);
        Notify(control, DUI_ANIMATIONSTOPPED, kAnimationFinishedCode, kind);
        return false;
    }
    // One effect per control: a new one replaces what it was playing.
    std::erase_if(window->second.records, [&](const Record& r) { return r.control == control; });
    // An effect replaced above is dropped without a stopped notice.
    effect->Start(control, kind, params);
    // The start stamp is taken after Start; Tick passes now minus this stamp as the elapsed time.
    window->second.records.push_back(Record{control, kind, params, m_clock(), std::move(effect), false});
    Count();
    Notify(control, DUI_ANIMATIONSTARTED, kAnimationStartedCode, kind);
    control->Invalidate();
    CCartoonMessageLoop::RequestTick();
    return true;
}

bool CAnimationRegistry::StopAnimation(CControl* control, const AnimationParams& params) {
    // Both the control and the params must match, and only the first match is ended. An effect
    // started with non-default params is not ended by StopAnimation(control) with default params;
    // that call returns false.
    for (auto& [hwnd, w] : m_windows) {
        auto it = std::find_if(w.records.begin(), w.records.end(),
                               [&](const Record& r) { return r.control == control && r.params == params; });
        if (it == w.records.end()) continue;
        const int kind = it->kind;
        w.records.erase(it);
        Count();
        control->Invalidate();
        // The notice goes out after the record is erased, so a receiver already sees the control
        // as not playing.
        Notify(control, DUI_ANIMATIONSTOPPED, kAnimationFinishedCode, kind);
        return true;
    }
    return false;
}

// operator[] creates the entry if it is missing; registering again keeps the running records and
// only replaces the root.
void CAnimationRegistry::RegisterWindow(HWND window, CControl* root) { m_windows[window].root = root; }

void CAnimationRegistry::UnregisterWindow(HWND window) {
    // Records go with the window, and no notices are sent.
    m_windows.erase(window);
    Count();
}

bool CAnimationRegistry::Tick(HWND window, uint32_t now, Rect& area) {
    area = {};
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return false;
    bool running = false;
    for (Record& r : it->second.records) {
        // The unsigned subtraction stays right across tick-count wrap: start 0xFFFFFF00 and now
        // 0x100 give 0x200, which is 512 ms. Finished records are only marked here; they stay
        // until AfterTick, and their rects still join the area so the last frame is repainted.
        r.done = !r.effect->Step(now - r.start);
        running |= !r.done;
        area = area.Union(r.control->GetRectInHost());
    }
    return running;
}

void CAnimationRegistry::AfterTick(HWND window) {
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    std::vector<std::pair<CControl*, int>> finished;
    // The finished pairs are copied out first because erase destroys the records and their
    // effects.
    for (const Record& r : it->second.records) {
        if (r.done) finished.emplace_back(r.control, r.kind);
    }
    std::erase_if(it->second.records, [](const Record& r) { return r.done; });
    Count();
    // Notices last: a receiver may start another effect or close the window.
    for (auto [control, kind] : finished) Notify(control, DUI_ANIMATIONSTOPPED, kAnimationFinishedCode, kind);
}

// Flags from every record of the control are ORed across all windows. Zero, whether from no effect
// or from effects reporting 0, falls back to PAINT_SELF.
uint32_t CAnimationRegistry::EffectFlags(const CControl* control) const {
    uint32_t flags = 0;
    for (const auto& [hwnd, w] : m_windows) {
        for (const Record& r : w.records) {
            if (r.control == control) flags |= r.effect->Flags();
        }
    }
    return flags ? flags : PAINT_SELF;
}

void CAnimationRegistry::DrawEffects(CControl* control, Graphics& g, uint32_t stage) {
    for (auto& [hwnd, w] : m_windows) {
        for (Record& r : w.records) {
            // Each effect draws only at the stages its flags name.
            if (r.control == control && (r.effect->Flags() & stage)) r.effect->Draw(control, g, stage);
        }
    }
}

// No notices are sent; a matching root is cleared, but the window entry stays.
void CAnimationRegistry::ForgetControl(const CControl* control) {
    for (auto& [hwnd, w] : m_windows) {
        std::erase_if(w.records, [&](const Record& r) { return r.control == control; });
        if (w.root == control) w.root = nullptr;
    }
    Count();
}

// Also true for records marked done that AfterTick has not removed yet.
bool CAnimationRegistry::IsPlaying(const CControl* control) const {
    for (const auto& [hwnd, w] : m_windows) {
        for (const Record& r : w.records) {
            if (r.control == control) return true;
        }
    }
    return false;
}
