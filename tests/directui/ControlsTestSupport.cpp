// Helpers of the control tests: solid strips, a recording host, pixel and reference comparison.
#include "tests/directui/ControlsTestSupport.h"

#include <cstdio>
#include <cstdlib>

#include "directui/ImageView.h"
#include "directui/SlideBar.h"
#include "platform/gui/Input.h"
#include "tests/support/TestSupport.h"

namespace controlstest {

// Frames sit side by side from left to right, so the strip is w times the number of colours wide.
// For example, w = 20 with four colours gives an 80 x h bitmap, and frame f fills x from 20f to
// 20f + 19 in every row.
std::shared_ptr<Bitmap> SolidStrip(int w, int h, std::initializer_list<uint32_t> colours) {
    auto strip = std::make_shared<Bitmap>(w * static_cast<int>(colours.size()), h);
    int f = 0;
    for (uint32_t c : colours) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) strip->SetPixel(f * w + x, y, c);
        }
        ++f;
    }
    return strip;
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance) {
    // Each byte of the packed pixel is checked on its own, alpha included, and any one channel
    // beyond the tolerance fails. For example, 0xFF7C0084 against 0xFF800080 differs by 4 in two
    // channels: it passes at tolerance 4 but fails at 3.
    for (int shift : {0, 8, 16, 24}) {
        const int d = static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) {
            char text[64];
            snprintf(text, sizeof text, "%08X is not near %08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatchesReference(const Bitmap& picture, const std::string& name, int tolerance) {
    const std::string path = testsupport::SourceDir() + "/tests/directui/reference/" + name + ".png";
    // The picture is saved under the temporary root before any comparison, so a failing run leaves
    // the rendered image there for inspection.
    picture.SavePng((testsupport::TempRoot() + "/" + name + ".png").c_str());
    // Only the presence of the variable matters, not its value; the reference is overwritten and
    // the check passes without comparing.
    if (getenv("LOXANRADIO_UPDATE_REFERENCES")) {
        picture.SavePng(path.c_str());
        return ::testing::AssertionSuccess() << "written";
    }
    const std::string bytes = testsupport::ReadFile(path);
    auto reference = Bitmap::Decode(bytes.data(), bytes.size());
    // A reference that cannot be decoded fails the check instead of passing it.
    if (!reference) return ::testing::AssertionFailure() << "no reference picture " << path;
    if (reference->Width() != picture.Width() || reference->Height() != picture.Height()) {
        return ::testing::AssertionFailure() << name << ": size differs from the reference";
    }
    // The scan goes row by row and stops at the first pixel out of tolerance, reporting its
    // coordinates and both colours.
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (!Near(picture.Pixel(x, y), reference->Pixel(x, y), tolerance)) {
                return ::testing::AssertionFailure() << name << ": pixel " << x << "," << y << " "
                                                     << Near(picture.Pixel(x, y), reference->Pixel(x, y), tolerance).message();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

bool RecordingHost::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A command carries the control id in the low word of wParam and a code in the high word; it
    // is recorded and consumed here without reaching the base class.
    if (msg == DUI_COMMAND) {
        notices.push_back({msg, static_cast<int32_t>(LoWord(wParam)), static_cast<int32_t>(HiWord(wParam))});
        result = 0;
        return true;
    }
    // A notification with a zero lParam has no record, so it falls through to the base class
    // unrecorded.
    if (msg == DUI_NOTIFY && lParam) {
        const auto* r = reinterpret_cast<const NotifyRecord*>(lParam);
        notices.push_back({msg, r->id, r->code});
        // Only a slide bar sending the slide code is read as the larger slide record. The fields
        // are copied at once because the record does not outlive the send.
        if (dynamic_cast<CDirectUISlideBar*>(r->sender) && r->code == CDirectUISlideBar::kNotifyCode) {
            const auto* s = static_cast<const SlideNotifyRecord*>(r);
            lastPosition = s->position;
            lastKind = s->kind;
        }
        // Any notification from an image view is read as an image view record, whatever its code.
        if (dynamic_cast<CDirectUIImageView*>(r->sender)) {
            const auto* v = static_cast<const ImageViewNotifyRecord*>(r);
            lastItem = v->item;
            lastData = v->data;
        }
        result = 0;
        return true;
    }
    return CWinCtrlImpl::ProcessMessage(msg, wParam, lParam, result);
}

// Codes come back in arrival order, so a test can compare the whole sequence at once.
std::vector<int32_t> RecordingHost::Codes(UINT msg) const {
    std::vector<int32_t> codes;
    for (const Notice& n : notices) {
        if (n.msg == msg) codes.push_back(n.code);
    }
    return codes;
}

// The message is sent, not posted, with the point packed into lParam, so the host has handled it
// when this returns.
void RecordingHost::Mouse(UINT msg, int x, int y, WPARAM keys) {
    SendMessage(GetHwnd(), msg, keys, MakePointLParam(x, y));
}

}  // namespace controlstest
