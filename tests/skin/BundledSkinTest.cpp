// The skin packages the build puts into bin/skin: each loads, has every image it names, carries
// every element and key the program looks up (tests/skin/looked_up_names.txt), keeps its image
// strips whole and its controls inside their parents, and lists with a Chinese name and a preview.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "directui/SkinLoader.h"
#include "platform/Text.h"
#include "platform/gfx/Bitmap.h"
#include "storage/Config.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Collects the .zip packages in bin/skin, sorted so every test walks them in the same order; the
// error_code overload turns a missing directory into an empty list instead of an exception, which
// SetUp then reports.
std::vector<std::string> BundledPackages() {
    std::vector<std::string> out;
    const fs::path dir = fs::path(testsupport::BinDir()) / "skin";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".zip") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string Name(const CXmlNode& n) {
    const std::u16string* name = n.GetName();
    return name ? Utf16ToUtf8(*name) : std::string();
}

std::string Attr(const CXmlNode& n, const char* key) {
    const std::u16string* v = n.GetAttribute(Utf8ToUtf16(key));
    return v ? Utf16ToUtf8(*v) : std::string();
}

// Reads "x,y,w,h" into r, so "10,20,30,40" gives four ints and true. An empty string or fewer than
// four parts gives false, and a fifth part returns false before it is stored. std::stoi throws on
// a non-numeric part.
bool ParseRect(const std::string& text, int r[4]) {
    std::istringstream in(text);
    std::string part;
    int i = 0;
    while (std::getline(in, part, ',')) {
        if (i == 4) return false;
        r[i++] = std::stoi(part);
    }
    return i == 4;
}

// Image attributes are recognised by name alone: "BtnImg" and "BkImage" match, "BtnSepX" does not,
// and "listbk" is the one exact-name exception.
bool IsImageKey(const std::string& key) {
    auto ends = [&](const std::string& s) {
        return key.size() >= s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0;
    };
    return ends("Img") || ends("Image") || key == "listbk";
}

// A package loaded by its own loader.
struct Loaded {
    // ok holds LoadSkin's result and must be checked before Top or Image are used; Image answers
    // an empty value with nullptr without asking the loader.
    std::unique_ptr<CSkinLoader> loader = std::make_unique<CSkinLoader>();
    explicit Loaded(const std::string& path) { ok = loader->LoadSkin(Utf8ToUtf16(path)); }
    bool ok = false;
    CXmlNode Top() { return loader->GetRoot().Node(); }
    std::shared_ptr<Bitmap> Image(const std::string& value) {
        return value.empty() ? nullptr : loader->GetImage(Utf8ToUtf16(value), true);
    }
};

class BundledSkins : public ::testing::Test {
protected:
    void SetUp() override {
        packages_ = BundledPackages();
        ASSERT_FALSE(packages_.empty()) << "no skin package in " << testsupport::BinDir() << "/skin";
    }
    std::vector<std::string> packages_;
};

// A default-constructed CConfig supplies the skin name the program starts with, so that name must
// match a bundled file name exactly.
TEST_F(BundledSkins, TheConfiguredDefaultAndADarkSkinAreBundled) {
    CConfig config;
    std::vector<std::string> files;
    for (const std::string& p : packages_) files.push_back(fs::path(p).filename().string());
    EXPECT_NE(std::find(files.begin(), files.end(), Utf16ToUtf8(config.SkinName)), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), "dark.zip"), files.end());
}

TEST_F(BundledSkins, CheckSkinReportsEachPackageLoadedWithNothingMissing) {
    const std::string program = testsupport::BinDir() + "/loxanradio";
    for (const std::string& p : packages_) {
        SCOPED_TRACE(p);
        // Each path is wrapped in single quotes so the shell passes it as one argument; the whole
        // stdout is read before pclose, whose status must show a normal exit with code 0.
        FILE* out = popen(("'" + program + "' --check-skin '" + p + "'").c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string json;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, out)) > 0) json.append(buf, n);
        const int status = pclose(out);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << json;
        for (const char* want : {"\"loaded\": true", "\"version\": \"6\"", "\"failed_images\": []",
                                 "\"missing_images\": []", "\"xml_error\": 0"})
            EXPECT_NE(json.find(want), std::string::npos) << want << " not in " << json;
    }
}

TEST_F(BundledSkins, EveryNameTheProgramLooksUpExists) {
    std::ifstream list(testsupport::SourceDir() + "/tests/skin/looked_up_names.txt");
    ASSERT_TRUE(list.good());
    struct Line {
        std::string path, type;
        std::vector<std::string> keys;
    };
    std::vector<Line> lines;
    std::string text;
    // Each line reads as an element path, a Common type and then keys; empty lines and '#' lines
    // are skipped, and requiring more than 50 entries catches a truncated or misread list.
    while (std::getline(list, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream in(text);
        Line l;
        in >> l.path >> l.type;
        for (std::string k; in >> k;) l.keys.push_back(k);
        lines.push_back(l);
    }
    ASSERT_GT(lines.size(), 50u);

    for (const std::string& p : packages_) {
        SCOPED_TRACE(p);
        Loaded skin(p);
        ASSERT_TRUE(skin.ok);
        for (const Line& l : lines) {
            CXmlNode node = skin.Top();
            std::istringstream parts(l.path);
            // Walks '/'-separated names down from the root; a missing name leaves an empty node,
            // which the assertion below reports with the path.
            for (std::string part; std::getline(parts, part, '/');) node = node.GetChildNode(Utf8ToUtf16(part));
            ASSERT_FALSE(node.IsEmpty()) << l.path << " is missing";
            // Type "-" means no fallback; otherwise a key absent on the element may be supplied by
            // Common/<type>, as a shared default.
            const CXmlNode common =
                l.type == "-" ? CXmlNode() : skin.Top().GetChildNode(u"Common").GetChildNode(Utf8ToUtf16(l.type));
            for (const std::string& key : l.keys) {
                std::string value = Attr(node, key.c_str());
                if (value.empty() && !common.IsEmpty()) value = Attr(common, key.c_str());
                EXPECT_FALSE(value.empty()) << l.path << " lacks " << key;
                // Present image keys must also resolve to a loaded image of nonzero width, not
                // just a non-empty name.
                if (!value.empty() && IsImageKey(key)) {
                    const std::shared_ptr<Bitmap> image = skin.Image(value);
                    EXPECT_TRUE(image && image->Width() > 0) << l.path << " " << key << "=" << value;
                }
            }
        }
    }
}

// Frames per strip, by key; checkable buttons have eight.
int FramesOf(const CXmlNode& node, const std::string& key) {
    static const std::map<std::string, int> frames = {
        {"BtnImg", 4},      {"CkBImg", 8},      {"SldeThumbImg", 4}, {"LedImg", 12},      {"SpeedImg", 6},
        {"HeadItemImg", 4}, {"HeadSortImg", 2}, {"SBrThumbImg", 4},  {"SBrBtnImg", 8},    {"ImVwBtnImg", 4},
        {"ImVwDelImg", 4},  {"WinCloseImg", 4}, {"BtnImage", 4},     {"TeLstBtnImg", 2},  {"PmCheckImg", 2},
    };
    const std::string name = Name(node);
    // Overrides come before the table: play, record and mute buttons carry eight frames, and an
    // explicit count attribute replaces the default for PmCheckImg and TeLstBtnImg; unknown keys
    // count as one frame.
    if (key == "BtnImg" && (name == "PlayBtn" || name == "RecordBtn" || name == "MuteButton")) return 8;
    if (key == "PmCheckImg" && !Attr(node, "PmCheckCount").empty()) return std::stoi(Attr(node, "PmCheckCount"));
    if (key == "TeLstBtnImg" && !Attr(node, "TeLstBtnCount").empty()) return std::stoi(Attr(node, "TeLstBtnCount"));
    const auto it = frames.find(key);
    return it == frames.end() ? 1 : it->second;
}

// Walks every element: strips divide into whole frames, buttons and LED digits are drawn at their
// own pixel size (no blurry stretching), and every control lies inside its parent.
void CheckElement(Loaded& skin, const CXmlNode& node, const std::string& path, const int* parentRect) {
    int rect[4] = {0, 0, 0, 0};
    const bool hasRect = ParseRect(Attr(node, "Position"), rect);
    // Child positions are relative, so only the parent's width and height bound them: with a
    // parent of width 100, a child at x 90 with width 20 reaches 110 and fails.
    if (hasRect && parentRect) {
        EXPECT_TRUE(rect[0] >= 0 && rect[1] >= 0 && rect[0] + rect[2] <= parentRect[2] &&
                    rect[1] + rect[3] <= parentRect[3])
            << path << " lies outside its parent";
    }
    for (const XmlAttribute& a : node.Attributes()) {
        const std::string key = Utf16ToUtf8(a.name);
        const std::string value = a.value ? Utf16ToUtf8(*a.value) : std::string();
        if (!IsImageKey(key) || value.empty()) continue;
        const std::shared_ptr<Bitmap> image = skin.Image(value);
        ASSERT_TRUE(image && image->Width() > 0) << path << " " << key << "=" << value;
        const int frames = FramesOf(node, key);
        // A 200-pixel BtnImg of 4 frames gives frame width 50; 202 pixels would leave a remainder
        // and fail.
        EXPECT_EQ(image->Width() % frames, 0) << path << " " << key << " is not " << frames << " whole frames";
        const int fw = image->Width() / frames;
        // Speed indicator frames must be square.
        if (key == "SpeedImg") {
            EXPECT_EQ(fw, image->Height()) << path;
        }
        // A BtnSepX attribute marks a button whose image is stretched, so only buttons without it
        // must match their rectangle exactly.
        const bool stretchable = !Attr(node, "BtnSepX").empty();
        if (hasRect && key == "BtnImg" && !stretchable) {
            EXPECT_EQ(fw, rect[2]) << path << " button frame width";
            EXPECT_EQ(image->Height(), rect[3]) << path << " button frame height";
        }
        if (hasRect && key == "LedImg") {
            // The LED strip's frame width times the digit count must fill the control: frames of
            // 10 pixels with LedDCount 5 need width 50.
            EXPECT_EQ(fw * std::stoi(Attr(node, "LedDCount")), rect[2]) << path;
            EXPECT_EQ(image->Height(), rect[3]) << path;
        }
    }
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const CXmlNode child = node.GetChildNode(i);
        // Children receive this rectangle only when this element has a Position; otherwise they
        // are not checked against any ancestor.
        CheckElement(skin, child, path + "/" + Name(child), hasRect ? rect : nullptr);
    }
}

TEST_F(BundledSkins, StripsAreWholeAndControlsFitTheirParents) {
    for (const std::string& p : packages_) {
        SCOPED_TRACE(p);
        Loaded skin(p);
        ASSERT_TRUE(skin.ok);
        CheckElement(skin, skin.Top(), "skin", nullptr);
    }
}

TEST_F(BundledSkins, ListWithAChineseNameAndAPreview) {
    CSkinLoader loader;
    std::vector<SkinListEntry> list;
    for (const std::string& p : packages_) {
        SCOPED_TRACE(p);
        // AddSkinToList appends one entry per package, so back() is the package just added.
        ASSERT_TRUE(loader.AddSkinToList(list, Utf8ToUtf16(p)));
        const SkinListEntry& e = list.back();
        // The name must contain at least one CJK unified ideograph (U+4E00 to U+9FFF), and the
        // preview must be exactly 128 by 96.
        EXPECT_TRUE(std::any_of(e.name.begin(), e.name.end(), [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }))
            << Utf16ToUtf8(e.name);
        ASSERT_TRUE(e.preview);
        EXPECT_EQ(e.preview->Width(), 128);
        EXPECT_EQ(e.preview->Height(), 96);
    }
    // With packages in sorted order, the first and last entries must carry different names.
    EXPECT_NE(list.front().name, list.back().name);
}

}  // namespace
