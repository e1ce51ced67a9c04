// How the frames make their skinned children: each gets its skin name and command id and joins
// the frame; at the frame's end they leave it again before they are destroyed.
// Threading: user-interface thread only.
#pragma once

#include <initializer_list>
#include <vector>

#include "directui/Control.h"

struct FrameChild {
    CControl* control;
    const char16_t* name;
    int id;
};

inline void AdoptChildren(CControl* frame, std::initializer_list<FrameChild> children) {
    for (const FrameChild& c : children) {
        c.control->SetName(c.name);
        c.control->SetId(c.id);
        c.control->SetParent(frame);
    }
}

inline void ReleaseChildren(const std::vector<CControl*>& children) {
    for (CControl* c : std::vector<CControl*>(children)) c->SetParent(nullptr);
}
