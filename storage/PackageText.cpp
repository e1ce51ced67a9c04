// Reading the resource package's UTF-16LE text files line by line and splitting lines into the
// non-empty fields between commas. Runs on the user-interface thread during an import.
#include "storage/PackageText.h"

#include <cstdio>

#include "platform/Paths.h"

namespace {

// The file is read in 64 KiB blocks until fread returns 0. The result is false if it cannot be
// opened or a read error occurs.
bool ReadAllBytes(std::u16string_view path, std::string& bytes) {
    FILE* f = std::fopen(NativePath(path).c_str(), "rb");
    if (!f) return false;
    char block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof(block), f)) > 0) bytes.append(block, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

bool ReadPackageLines(std::u16string_view path, std::vector<std::u16string>& lines) {
    lines.clear();
    std::string bytes;
    if (path.empty() || !ReadAllBytes(path, bytes)) return false;
    // An odd trailing byte is ignored.
    const size_t units = bytes.size() / 2;
    std::u16string line;
    bool first = true;
    auto finishLine = [&]() {
        if (line.size() >= kPackageLineLimit) return false;
        // The first line is never stored. Only "\n" ends a line, so "\r" stays in it. For example,
        // "a\nb" yields just "b".
        if (!first) lines.push_back(line);
        first = false;
        line.clear();
        return true;
    };
    for (size_t i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        const auto c = static_cast<char16_t>(lo | (hi << 8));
        if (c == u'\n') {
            // A line of kPackageLineLimit units or more stops the read. The lines stored so far
            // are kept, and the result is still true.
            if (!finishLine()) return true;
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) finishLine();
    return true;
}

// Empty fields are skipped, so later fields shift position: "1,,x" gives "1" and "x". The views
// point into `line`, which must outlive them.
std::vector<std::u16string_view> SplitPackageFields(std::u16string_view line) {
    std::vector<std::u16string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(u',', start);
        if (end == std::u16string_view::npos) end = line.size();
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}
