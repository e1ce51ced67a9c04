// The process-wide UI settings record (colour key, main tone, disabled-text colour, DPI).
// User-interface thread only.
#include "directui/UISettings.h"

UISettings& UISettings::Get() {
    static UISettings settings;
    return settings;
}
