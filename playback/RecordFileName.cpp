// Names of manual recordings and the recording folder; main window's thread.
#include "playback/RecordFileName.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/Config.h"

namespace {

// The limit counts the folder, the station name and the time suffix together, in UTF-16 units;
// RecordFileName checks it together with the byte limit below.
constexpr size_t kMaxPath = 255;       // UTF-16 units of the whole path
constexpr size_t kMaxNameBytes = 255;  // bytes of the file name on Linux file systems

// Drops the last character (a whole surrogate pair when it ends in one).
void DropLast(std::u16string& s) {
    // An empty string is left as it is, so a caller may call this again without checking.
    if (s.empty()) return;
    const char16_t c = s.back();
    s.pop_back();
    // When the removed unit is the low half of a surrogate pair, its high half goes too, so the
    // name never ends in half a character.
    if (c >= 0xDC00 && c <= 0xDFFF && !s.empty() && s.back() >= 0xD800 && s.back() <= 0xDBFF) s.pop_back();
}

}  // namespace

// Each reserved unit is replaced one for one, so the result keeps the input's length: "a:b?"
// becomes "a_b_".
std::u16string SafeRecordName(std::u16string_view name) {
    std::u16string out;
    for (char16_t c : name) {
        switch (c) {
            case u'\\': case u':': case u'/': case u'\'': case u'*': case u'?':
            case u'"': case u'<': case u'>': case u'|': case u'\0':
                out.push_back(u'_');
                break;
            default:
                out.push_back(c);
        }
    }
    // The result can only be empty when the input was empty, because every unit is either copied
    // or replaced.
    return out.empty() ? std::u16string(u"temp") : out;
}

std::u16string RecordFileName(std::u16string_view folder, std::u16string_view name, const LocalTime& t) {
    // The time fields are not zero-padded, so the suffix length varies with the time; with a
    // four-digit year and two-digit fields it is 24 units.
    const std::u16string suffix =
        Format(u"_%d-%d-%d_%d_%d_%d.mp3", t.year, t.month, t.day, t.hour, t.minute, t.second);
    std::u16string safe = SafeRecordName(name);
    // The name loses one character per pass and is re-encoded each time. With CJK names (3 UTF-8
    // bytes each) and a 24-byte suffix, at most 77 characters fit in the 255 bytes.
    while (!safe.empty() && (folder.size() + safe.size() + suffix.size() > kMaxPath ||
                             Utf16ToUtf8(safe + suffix).size() > kMaxNameBytes)) {
        DropLast(safe);
    }
    // The loop empties the name only when the folder and suffix alone exceed the limits; "temp"
    // then follows, and the path may stay over kMaxPath.
    if (safe.empty()) safe = u"temp";
    return std::u16string(folder) + safe + suffix;
}

std::u16string UniqueRecordPath(const std::u16string& path) {
    if (!PathExists(path)) return path;
    const size_t slash = path.find_last_of(u"/\\");
    const size_t dot = path.rfind(u'.');
    // A dot counts only after the last separator, so "/a.b/c" has no extension and becomes "/a.b/c
    // (2)".
    const size_t cut = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) ? dot : path.size();
    // There is no upper bound; the first number whose path does not exist is returned.
    for (int n = 2;; ++n) {
        std::u16string candidate = path.substr(0, cut) + Format(u" (%d)", n) + path.substr(cut);
        if (!PathExists(candidate)) return candidate;
    }
}

std::u16string RecordFolder() {
    CConfig& config = CConfig::Instance();
    // The filled-in default is written back into the configuration object, so a later Save stores
    // it.
    if (config.RecordFilePath.empty()) config.RecordFilePath = MusicFolder() + u"/录音/";
    std::u16string folder = config.RecordFilePath;
    // back() is safe here because the line above made the path non-empty.
    if (folder.back() != u'/') folder.push_back(u'/');
    return folder;
}
