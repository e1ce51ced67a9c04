// The process-wide settings every skinned control draws with: the colour key (pixels of exactly
// this colour are transparent in images without alpha), the skin's main tone and disabled-text
// colour, and the vertical screen DPI the skin's font sizes are scaled by.
// Threading: user-interface thread only (read while drawing, written when a skin is applied).
#pragma once

#include <cstdint>

struct UISettings {
    uint32_t colourKey = 0xFFFF00FFu;
    uint32_t mainTone = 0;                   // "MainTone" of the skin, 0 when it has none
    uint32_t disabledTextColour = 0xFFFF00FFu;  // "DisFontColor" of the skin
    int dpiY = 96;                           // text is laid out at 96 DPI; Qt scales dense screens

    // The record, created on first use.
    static UISettings& Get();
};
