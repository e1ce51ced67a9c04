// Reads the iso-codes country list and its GNU message catalogue (.mo) for the Chinese names the
// station directory mapping gives its region groups. Runs on whichever thread builds the mapping.
#include "net/IsoCountryNames.h"

#include <json/json.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The file is read as raw bytes in binary mode, so UTF-8 text and the .mo binary arrive
    // unchanged; a file that cannot be opened gives false and leaves `out` untouched.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The original -> translation pairs of a .mo file; nothing when it is malformed.
std::unordered_map<std::string, std::string> ReadCatalogue(const std::string& path) {
    std::unordered_map<std::string, std::string> map;
    std::string mo;
    // Twenty bytes hold the fields read below: the magic word, a revision, the pair count and the
    // offsets of the two string tables. A shorter or unreadable file yields an empty map, and the
    // English names stay.
    if (!ReadAll(path, mo) || mo.size() < 20) return map;
    auto word = [&](size_t at, bool swap) -> uint32_t {
        uint32_t v = 0;
        std::memcpy(&v, mo.data() + at, 4);
        return swap ? __builtin_bswap32(v) : v;
    };
    bool swap = false;
    // The magic word is first read in host order; if it only matches byte-swapped, the file was
    // written in the other byte order, and every later word is swapped too.
    if (word(0, false) != 0x950412deu) {
        if (word(0, true) != 0x950412deu) return map;
        swap = true;
    }
    const uint32_t count = word(8, swap);
    const uint32_t originals = word(12, swap);
    const uint32_t translations = word(16, swap);
    auto text = [&](uint32_t table, uint32_t i, std::string& s) {
        // Each table entry is 8 bytes: a length, then an offset. The sum is done in 64 bits so a
        // large count or offset cannot wrap; for example table 28 and i 3 give entry 52, which
        // needs bytes 52 to 59.
        const uint64_t entry = uint64_t{table} + uint64_t{i} * 8;
        if (entry + 8 > mo.size()) return false;
        const uint32_t len = word(entry, swap);
        const uint32_t off = word(entry + 4, swap);
        if (uint64_t{off} + len > mo.size()) return false;
        s.assign(mo, off, len);
        return true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        std::string from, to;
        // The first entry that points outside the file ends the loop; the pairs read before it are
        // kept.
        if (!text(originals, i, from) || !text(translations, i, to)) break;
        // An empty original is the catalogue's header entry and an empty translation means
        // untranslated; both are skipped. On a duplicate original, emplace keeps the first pair.
        if (!from.empty() && !to.empty()) map.emplace(std::move(from), std::move(to));
    }
    return map;
}

}  // namespace

bool IsoCountryNames::Load(const std::string& codesJson, const std::string& zhCatalogue) {
    // Cleared first, so a failed load never leaves names from an earlier load behind.
    names_.clear();
    std::string text;
    if (!ReadAll(codesJson, text)) return false;
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) return false;
    const Json::Value& list = root["3166-1"];
    if (!list.isArray()) return false;
    const auto zh = ReadCatalogue(zhCatalogue);
    for (const Json::Value& e : list) {
        // Entries without a string code or a string name are skipped, not treated as errors.
        if (!e.isObject() || !e["alpha_2"].isString() || !e["name"].isString()) continue;
        const std::string english = e["name"].asString();
        const auto it = zh.find(english);
        // The catalogue is keyed by the English name, so a name it lacks stays English. A code
        // listed twice takes its last entry.
        names_[e["alpha_2"].asString()] = it != zh.end() ? it->second : english;
    }
    // A list that parses but yields no usable entry still counts as a failure.
    return !names_.empty();
}

std::string IsoCountryNames::Name(const std::string& alpha2) const {
    const auto it = names_.find(alpha2);
    return it != names_.end() ? it->second : std::string();
}
