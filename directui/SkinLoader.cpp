/*
 * Loads a skin package, which is a zip archive holding "SkinResDef.xml" and images, and serves its
 * properties to controls. LoadSkin opens the archive through OpenPackage, checks the version and
 * calls Apply, which reads the tone attributes, decodes every image into the cache while the
 * archive is still open, and has each registered root reload through TellRoots; the archive is
 * then closed, but the parsed tree stays in package_ for FindNode and GetCommon. CPropertyView
 * reads typed attributes from one node and sends colours and images back through the loader, so
 * the current tone applies to them. SetTone and ToneOff drop the tinted images and reload the
 * roots without positions. AddSkinToList opens other packages only to read their name and preview.
 */
#include "directui/SkinLoader.h"

#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "directui/Control.h"
#include "directui/SkinColour.h"
#include "directui/UISettings.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "platform/gfx/Bitmap.h"

// Sections: colour and value parsing; property views; opening packages; the image cache; tone,
// roots and lookups; the skin list.

namespace {

constexpr int kCaseInsensitive = 2;  // minizip's file-name comparison mode
constexpr size_t kMaxEntryNameBytes = 255;

// Returns -1 for any character that is not a hexadecimal digit, which ends the scan in ParseHex.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// wcstoul with base 16: leading blanks, hexadecimal digits up to the first other character; a
// value beyond 32 bits clamps to 0xFFFFFFFF.
uint32_t ParseHex(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    uint64_t v = 0;
    for (; i < s.size() && HexValue(s[i]) >= 0; ++i) {
        v = v * 16 + static_cast<uint64_t>(HexValue(s[i]));
        // Stopping as soon as the value passes 32 bits keeps the 64-bit accumulator from ever
        // overflowing: "1FFFFFFFF" returns 0xFFFFFFFF after its ninth digit.
        if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(v);
}

// An entry name that is absolute, carries a drive or climbs out with ".." never names a skin image.
bool IsSafeEntryName(std::u16string_view name) {
    if (name.empty() || name[0] == u'/' || name[0] == u'\\') return false;
    if (name.size() >= 2 && name[1] == u':') return false;
    size_t start = 0;
    // The loop runs with start equal to the size, so the segment after the last separator is
    // checked as well: "a/../b" yields "a", "..", "b" and is refused, while "..x" passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of(u"/\\", start);
        if (end == std::u16string_view::npos) end = name.size();
        if (name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

// Reads the current entry of `uf` completely; false when it is larger than `limit`, shorter than its
// header says, or damaged.
bool ReadCurrentEntry(unzFile uf, size_t limit, std::string& out) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // The size in the entry's header is checked against the limit before anything is allocated or
    // decompressed.
    if (info.uncompressed_size > limit) return false;
    if (unzOpenCurrentFile(uf) != UNZ_OK) return false;
    out.assign(static_cast<size_t>(info.uncompressed_size), '\0');
    size_t got = 0;
    while (got < out.size()) {
        // Reads are at most 1 MiB each because unzReadCurrentFile takes an unsigned length; a
        // result of 0 (end) or a negative one (error) stops the loop early.
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(out.size() - got, 1u << 20));
        const int n = unzReadCurrentFile(uf, out.data() + got, chunk);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const int closed = unzCloseCurrentFile(uf);
    // Success needs every promised byte and a clean close, which is where minizip reports a
    // checksum mismatch.
    return got == out.size() && closed == UNZ_OK;
}

// The "skin" element of a parsed definition: the result itself, one of its children, or a child of
// a top-level declaration (which holds the rest of the file).
CXmlNode FindSkinElement(const CXmlNode& parsed) {
    if (parsed.GetName() && EqualsNoCase(*parsed.GetName(), u"skin")) return parsed;
    if (CXmlNode skin = parsed.GetChildNode(u"skin")) return skin;
    for (int i = 0; i < parsed.GetChildCount(); ++i) {
        const CXmlNode child = parsed.GetChildNode(i);
        if (!child.IsDeclaration()) continue;
        if (CXmlNode skin = child.GetChildNode(u"skin")) return skin;
    }
    return {};
}

}  // namespace

// ---- Colour and value parsing ----

uint32_t ParseSkinColour(std::u16string_view text) {
    // The "$" form is "$" followed by two hex digits of alpha and then the colour: "$80FF0000"
    // gives 0x80 << 24 | 0xFF0000 = 0x80FF0000, and "$80" alone gives 0x80000000. Any other text
    // is read as a decimal number.
    if (!text.empty() && text[0] == u'$') {
        const uint32_t alpha = ParseHex(text.substr(1, 2)) & 0xFFu;
        const uint32_t colour = text.size() > 3 ? ParseHex(text.substr(3)) : 0;
        return alpha << 24 | (colour & 0x00FFFFFFu);
    }
    return static_cast<uint32_t>(WToI(text));
}

// ---- Property views ----

const std::u16string* CPropertyView::Value(std::u16string_view key) const {
    return node_.GetAttribute(key);
}

bool CPropertyView::GetString(std::u16string_view key, std::u16string& out) const {
    const std::u16string* v = Value(key);
    if (!v) return false;
    // String values come back lowercased, so callers compare them against lowercase names.
    out = ToLower(*v);
    return true;
}

bool CPropertyView::GetInt(std::u16string_view key, int& out) const {
    const std::u16string* v = Value(key);
    if (!v) return false;
    out = WToI(*v);
    return true;
}

bool CPropertyView::GetFloat(std::u16string_view key, float& out) const {
    const std::u16string* v = Value(key);
    if (!v) return false;
    // The value goes through WToI, so only its integer part is kept.
    out = static_cast<float>(WToI(*v));
    return true;
}

bool CPropertyView::GetBool(std::u16string_view key, bool& out) const {
    const std::u16string* v = Value(key);
    if (!v) return false;
    out = WToI(*v) != 0;
    return true;
}

bool CPropertyView::GetRect(std::u16string_view key, Rect& out) const {
    const std::u16string* v = Value(key);
    if (!v) return false;
    int parts[4];
    size_t count = 0, start = 0;
    for (;;) {
        const size_t comma = v->find(u',', start);
        const std::u16string_view part = std::u16string_view(*v).substr(
            start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
        // Exactly four comma-separated numbers are accepted: a fifth part returns false here, and
        // fewer are refused after the loop; "0,0,10,20" gives {0, 0, 10, 20}.
        if (count == 4) return false;
        parts[count++] = WToI(part);
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    if (count != 4) return false;
    const Rect r{parts[0], parts[1], parts[2], parts[3]};
    // A negative or oversized extent, or an offset beyond the limit, refuses the whole rectangle;
    // out is written only on success, so the caller's earlier value stays.
    if (r.width < 0 || r.height < 0 || r.width > kSkinMaxExtent || r.height > kSkinMaxExtent ||
        std::abs(r.x) > kSkinMaxOffset || std::abs(r.y) > kSkinMaxOffset) {
        return false;
    }
    out = r;
    return true;
}

bool CPropertyView::GetColour(std::u16string_view key, uint32_t& out) const {
    const std::u16string* v = Value(key);
    if (!v) return false;
    const uint32_t colour = ParseSkinColour(*v);
    // Colours pass through the loader so the current tone tints them; a view without a loader
    // returns them untouched.
    out = loader_ ? loader_->TransformColour(colour) : colour;
    return true;
}

bool CPropertyView::GetImage(std::u16string_view key, std::shared_ptr<Bitmap>& out, bool raw) const {
    const std::u16string* v = Value(key);
    if (!v || !loader_) return false;
    // On any failure out is left unchanged, so a key that is missing or names no image keeps the
    // caller's earlier bitmap.
    std::shared_ptr<Bitmap> image = loader_->GetImage(*v, raw);
    if (!image) return false;
    out = std::move(image);
    return true;
}

// ---- The loader: packages ----

CSkinLoader& CSkinLoader::Instance() {
    // One loader for the whole program, made on first use.
    static CSkinLoader loader;
    return loader;
}

CSkinLoader::CSkinLoader(size_t pixelBudget) : pixelBudget_(pixelBudget) {}

CSkinLoader::~CSkinLoader() {
    ClosePackage(package_);
}

void CSkinLoader::ClosePackage(Package& p) {
    // Null-safe and clears the handle, so closing twice, as LoadSkin and the destructor may, does
    // nothing more.
    if (p.archive) unzClose(static_cast<unzFile>(p.archive));
    p.archive = nullptr;
}

bool CSkinLoader::OpenPackage(std::u16string_view path, Package& out) {
    if (!IsRegularFile(path)) {
        LX_TRACE(Format(u"CSkinLoader::LoadSkin(): '%s' is not exists or valid file.\n", path));
        return false;
    }
    unzFile uf = unzOpen64(NativePath(path).c_str());
    if (!uf) {
        LX_TRACE(Format(u"CSkinLoader::LoadSkin(): unzOpen(%s) failed.\n", path));
        return false;
    }
    std::string bytes;
    // The definition is looked up by name in minizip's case-insensitive mode and read only up to
    // kSkinMaxDefinitionBytes.
    if (unzLocateFile(uf, "SkinResDef.xml", kCaseInsensitive) != UNZ_OK ||
        !ReadCurrentEntry(uf, kSkinMaxDefinitionBytes, bytes)) {
        LX_TRACE(Format(u"CSkinLoader::LoadSkin(): no readable SkinResDef.xml in %s\n", path));
        unzClose(uf);
        return false;
    }
    const std::u16string text = CXmlNode::DecodeText(bytes.data(), bytes.size());
    // The raw bytes are freed as soon as they are decoded, before parsing.
    bytes = std::string();
    int code = -1;
    const CXmlNode parsed = CXmlNode::ParseString(text.c_str(), &code);
    // The parser's code is recorded even when parsing fails, so a caller can see why a package did
    // not open.
    attempt_.xmlError = code;
    out.top = FindSkinElement(parsed);
    if (out.top.IsEmpty()) {
        LX_TRACE(Format(u"CSkinLoader::LoadSkin(): no skin element in %s (code %d)\n", path, code));
        unzClose(uf);
        return false;
    }
    out.path = std::u16string(path);
    // From here the archive belongs to out; every failure above closes it instead.
    out.archive = uf;
    return true;
}

bool CSkinLoader::LoadSkin(std::u16string_view path) {
    // The record of the last attempt is cleared first, so it never mixes results from two loads.
    attempt_ = Attempt{};
    if (path.empty() || !IsRegularFile(path)) return false;
    // File names differ by case on this system, so the same path means exactly the same text.
    if (!package_.path.empty() && path == package_.path) return true;
    Package fresh;
    if (!OpenPackage(path, fresh)) return false;
    attempt_.opened = true;
    attempt_.top = fresh.top;
    const std::u16string* version = fresh.top.GetAttribute(u"version");
    // The "version" attribute, treated as empty when missing, must equal requiredVersion_ exactly;
    // otherwise the fresh package is closed and the current skin stays.
    if (EqualsNoCase(*fresh.top.GetName(), u"skin") &&
        (version ? *version : std::u16string()) != requiredVersion_) {
        LX_TRACE(Format(u"CSkinLoader::LoadSkin(): %s has version '%s', not %s\n", path,
                        version ? *version : std::u16string(), requiredVersion_));
        ClosePackage(fresh);
        return false;
    }
    ClosePackage(package_);
    package_ = std::move(fresh);
    // A new skin starts untinted.
    toneOn_ = false;
    // Apply must run while the new archive is open, because ReadImages decodes from it; closing it
    // right after leaves only the parsed tree and the image cache.
    Apply(true);
    ClosePackage(package_);
    return true;
}

// ---- The image cache ----

void CSkinLoader::ReadImages() {
    // The cache is rebuilt from scratch, so images of the previous skin never remain.
    images_.clear();
    auto* uf = static_cast<unzFile>(package_.archive);
    char nameBuf[kMaxEntryNameBytes + 1];
    std::string bytes;
    size_t pixels = 0;
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK; err = unzGoToNextFile(uf)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(uf, &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0) != UNZ_OK)
            continue;
        // Names longer than the buffer are cut to kMaxEntryNameBytes and still end with a
        // terminator.
        nameBuf[kMaxEntryNameBytes] = '\0';
        const std::string_view rawName(nameBuf);
        if (rawName.empty() || rawName.back() == '/') continue;  // a folder
        // Keys are lowercased here and in GetImage, so skin files may name images in any case.
        std::u16string name = ToLower(AnsiToUtf16(rawName));
        if (EqualsNoCase(name, u"SkinResDef.xml") || EqualsNoCase(name, u"Preview.jpg")) continue;
        if (!IsSafeEntryName(name)) {
            LX_TRACE(Format(u"CSkinLoader: entry '%s' ignored (outside the package)", name));
            continue;
        }
        // A name already in the cache may still replace its entry past the limit; only new names
        // stop the scan.
        if (images_.size() >= kSkinMaxImages && !images_.count(name)) {
            LX_TRACE(Format(u"CSkinLoader: more than %d images, the rest ignored",
                            static_cast<int>(kSkinMaxImages)));
            break;
        }
        ImageEntry entry;
        std::unique_ptr<Bitmap> decoded;
        if (ReadCurrentEntry(uf, kSkinMaxImageBytes, bytes))
            decoded = Bitmap::Decode(bytes.data(), bytes.size());
        const size_t size =
            decoded ? static_cast<size_t>(decoded->Width()) * static_cast<size_t>(decoded->Height()) : 0;
        // The remaining budget is budget minus pixels already used, floored at zero so the
        // unsigned subtraction cannot wrap. With a budget of 1,000,000 and 900,000 used, a 400×300
        // image (120,000 pixels) is dropped and recorded as failed.
        if (decoded && size > pixelBudget_ - std::min(pixels, pixelBudget_)) {
            LX_TRACE(Format(u"CSkinLoader: image '%s' is beyond the skin's pixel budget", name));
            decoded.reset();
        }
        if (decoded) {
            pixels += size;
            entry.base = std::move(decoded);
        } else {
            LX_TRACE(Format(u"CSkinLoader: image '%s' does not decode", name));
            // A failed image keeps a 0×0 bitmap and the failed mark, so its name stays known and
            // is listed in the attempt record.
            entry.base = std::make_shared<Bitmap>(0, 0);
            entry.failed = true;
            attempt_.failedImages.push_back(name);
        }
        images_[std::move(name)] = std::move(entry);
    }
}

void CSkinLoader::DropTintedImages() {
    for (auto& [name, entry] : images_) entry.tinted.reset();
}

std::shared_ptr<Bitmap> CSkinLoader::GetImage(std::u16string_view fileName, bool raw) {
    const auto it = images_.find(ToLower(fileName));
    if (it == images_.end()) return nullptr;
    ImageEntry& entry = it->second;
    // Raw requests and an untinted skin get the decoded image; failed entries give null only when
    // a tint is asked for.
    if (raw || !toneOn_) return entry.base;
    if (entry.failed) return nullptr;
    // Tinted copies are made on first request and kept until DropTintedImages, so each image is
    // tinted at most once per tone.
    if (!entry.tinted) entry.tinted = TintImage(*entry.base, tone_, UISettings::Get().colourKey);
    return entry.tinted;
}

std::vector<std::u16string> CSkinLoader::ImageNames() const {
    std::vector<std::u16string> names;
    names.reserve(images_.size());
    for (const auto& [name, entry] : images_) names.push_back(name);
    return names;
}

// ---- Tone, roots and lookups ----

void CSkinLoader::Apply(bool applyPosition) {
    if (applyPosition) {
        mainTone_ = 0;
        if (const std::u16string* tone = package_.top.GetAttribute(u"MainTone")) {
            // In the "$" form the two alpha digits are skipped and only the colour is kept:
            // "$FF336699" gives 0x336699.
            mainTone_ = (!tone->empty() && (*tone)[0] == u'$')
                            ? (tone->size() > 3 ? ParseHex(std::u16string_view(*tone).substr(3)) : 0)
                            : static_cast<uint32_t>(WToI(*tone));
        }
        const std::u16string* dis = package_.top.GetAttribute(u"DisFontColor");
        // Without "DisFontColor" the disabled text colour is opaque black.
        disabledTextColour_ = dis ? ParseSkinColour(*dis) : 0xFF000000u;
        UISettings::Get().mainTone = mainTone_;
        UISettings::Get().disabledTextColour = disabledTextColour_;
        // Without an open archive (after LoadSkin closed it) the decoded images stay as they are.
        if (package_.archive) ReadImages();
    } else {
        // A reload without positions keeps the decoded images and only drops the tints, so they
        // are remade under the current tone.
        DropTintedImages();
    }
    TellRoots(applyPosition);
}

void CSkinLoader::TellRoots(bool applyPosition) {
    // A root may register or remove roots while it reloads: walk a copy, skip removed ones.
    const std::vector<CControl*> roots = roots_;
    for (CControl* root : roots) {
        if (std::find(roots_.begin(), roots_.end(), root) == roots_.end()) continue;
        // Roots whose skin is disabled are skipped; each reload starts with lookup mode 0.
        if (root->IsSkinEnabled()) root->LoadSkinProperties(this, applyPosition, 0);
    }
}

void CSkinLoader::SetTone(uint32_t argb) {
    // Setting the tone already in force does nothing; otherwise every tint is dropped and the
    // roots reload without positions.
    if (toneOn_ && argb == tone_) return;
    toneOn_ = true;
    tone_ = argb;
    DropTintedImages();
    TellRoots(false);
}

void CSkinLoader::ToneOff() {
    if (!toneOn_) return;
    toneOn_ = false;
    DropTintedImages();
    TellRoots(false);
}

uint32_t CSkinLoader::TransformColour(uint32_t argb) const {
    return toneOn_ ? TintColour(argb, tone_) : argb;
}

void CSkinLoader::AddRoot(CControl* root) {
    // Null and an already registered root are ignored, so each root is told once per reload.
    if (root && std::find(roots_.begin(), roots_.end(), root) == roots_.end()) roots_.push_back(root);
}

void CSkinLoader::RemoveRoot(CControl* root) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), root), roots_.end());
}

CPropertyView CSkinLoader::GetRoot() {
    return CPropertyView(this, package_.top);
}

CPropertyView CSkinLoader::GetCommon(std::u16string_view typeName) {
    return CPropertyView(this, package_.top.GetChildNode(u"Common").GetChildNode(typeName));
}

CPropertyView CSkinLoader::FindNode(const CControl* control, std::u16string_view name, int lookupMode) {
    if (!control) return CPropertyView(this, {});
    // Mode 2 reads the shared node skin/Common/<type name>; modes other than 0, 1 and 2 find
    // nothing.
    if (lookupMode == 2) return GetCommon(std::u16string(control->GetTypeName()));
    if (lookupMode != 0 && lookupMode != 1) return CPropertyView(this, {});
    // An unnamed control finds nothing in mode 0; in mode 1 it borrows its parent's node, by the
    // parent's name, or else by its type under Common.
    if (name.empty()) {
        if (lookupMode == 0) return CPropertyView(this, {});
        const CControl* parent = control->GetParent();
        if (!parent) return CPropertyView(this, {});
        const std::u16string parentName(parent->GetName());
        if (!parentName.empty()) return FindNode(parent, parentName, 0);
        return GetCommon(std::u16string(parent->GetTypeName()));
    }
    // The path: skin / section / names of the named ancestors from the root down / the control.
    std::vector<std::u16string> names{std::u16string(name)};
    // Unnamed ancestors are skipped: a control "Play" under a named "Toolbar" in section "Main" is
    // looked up as skin/Main/Toolbar/Play, and any missing step gives an empty view.
    for (const CControl* p = control->GetParent(); p; p = p->GetParent()) {
        std::u16string n(p->GetName());
        if (!n.empty()) names.push_back(std::move(n));
    }
    names.push_back(section_);
    CXmlNode node = package_.top;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        node = node.GetChildNode(*it);
        if (node.IsEmpty()) return CPropertyView(this, {});
    }
    return CPropertyView(this, node);
}

// ---- The skin list ----

bool CSkinLoader::AddSkinToList(std::vector<SkinListEntry>& list, std::u16string_view path) {
    for (const SkinListEntry& e : list) {
        if (e.path == path) return false;
    }
    // OpenPackage records its parse result in attempt_; the copy is put back so listing skins
    // leaves the last LoadSkin record intact.
    const Attempt kept = attempt_;
    Package tmp;
    const bool opened = OpenPackage(path, tmp);
    attempt_ = kept;
    if (!opened) return false;
    SkinListEntry entry;
    entry.path = std::u16string(path);
    auto* uf = static_cast<unzFile>(tmp.archive);
    std::string bytes;
    // The preview is optional: a missing or undecodable "PreView.png" still adds the entry, with
    // no preview.
    if (unzLocateFile(uf, "PreView.png", kCaseInsensitive) == UNZ_OK &&
        ReadCurrentEntry(uf, kSkinMaxImageBytes, bytes)) {
        entry.preview = Bitmap::Decode(bytes.data(), bytes.size());
    }
    // The displayed name is lowercased like other string values; the archive is closed before the
    // entry is added.
    if (const std::u16string* name = tmp.top.GetAttribute(u"name")) entry.name = ToLower(*name);
    ClosePackage(tmp);
    list.push_back(std::move(entry));
    return true;
}
