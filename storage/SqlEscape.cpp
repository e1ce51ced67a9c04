// Quoting of text values in SQL statements (single quotes doubled), so that no text can change
// a statement. A pure function, used from any thread.
#include "storage/SqlEscape.h"

std::u16string SqlEscape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 2);
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'\'') out.push_back(u'\'');
    }
    return out;
}
