// The compact text of a station's rarely set fields (one pointer while empty), which keeps a
// catalogue of a hundred thousand stations small. Used on the user-interface thread.
#include "storage/RadioText.h"

const std::u16string& RadioText::Empty() {
    static const std::u16string empty;
    return empty;
}
