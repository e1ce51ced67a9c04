// The standard controls in a real (offscreen) host: the nine-grid, button frames and states,
// the transparency hit test, the check box, LED glyphs, slide bar positions and notices, label
// scrolling and links, the splitter, the image view, the rich edit and the type-name factory.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "directui/Button.h"
#include "directui/CheckBox.h"
#include "directui/ControlFactory.h"
#include "directui/DrawToolkit.h"
#include "directui/ImageView.h"
#include "directui/Label.h"
#include "directui/LedTimer.h"
#include "directui/Panel.h"
#include "directui/RichEdit.h"
#include "directui/SlideBar.h"
#include "directui/SplitterPanel.h"
#include "platform/gui/HostedEdit.h"
#include "platform/gui/Input.h"
#include "tests/directui/ControlsTestSupport.h"
#include "tests/support/TestSupport.h"

using controlstest::Near;
using controlstest::RecordingHost;
using controlstest::SolidStrip;

namespace {
// Colours are 0xAARRGGBB and all fully opaque. The button and check box strips give each frame its
// own colour, so the colour read at a point tells which frame index was drawn.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kGrey = 0xFF808080;
constexpr uint32_t kCyan = 0xFF00FFFF, kMagentaish = 0xFFFF00C0, kYellow = 0xFFFFFF00, kWhite = 0xFFFFFFFF;

// Each test gets a fresh 400 x 300 recording host. Controls are created directly on it, so control
// rects and surface coordinates line up.
class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 400, 300})); }
    // Repaints before sampling, so a check made right after a state change sees the new frame and
    // not the surface from the previous paint.
    uint32_t Pixel(int x, int y) {
        host.UpdateWindow();
        return host.GetSurface()->Pixel(x, y);
    }
    RecordingHost host;
};
}  // namespace

TEST(DrawToolkitTest, NineGridKeepsEdgesAndStretchesOneColumn) {
    // Column x of the source has red = 10 * x; sepX 5 of a 20-wide image drawn 100 wide.
    Bitmap image(20, 4);
    // Red encodes the source column as red / 10. For example, red 50 is column 5 and red 190 is
    // column 19, so every destination pixel shows which source column was sampled.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 4; ++y) image.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(10 * x) << 16);
    Surface s(120, 4);
    {
        Graphics g(s);
        // With sepX 5 the source splits into columns 0..4 (kept), column 5 (stretched) and columns
        // 6..19 (kept, 14 wide). That leaves 100 - 5 - 14 = 81 destination pixels, x 5..85, for
        // column 5, which is what the cases below expect.
        DrawImageGrid(g, {0, 0, 100, 4}, &image, {0, 0, 20, 4}, 5, -1, 255, true);
    }
    const struct {
        int x;
        int column;
    } cases[] = {{0, 0}, {4, 4}, {5, 5}, {45, 5}, {85, 5}, {86, 6}, {99, 19}};
    for (const auto& c : cases) {
        // A tolerance of 1 allows for rounding at the piece boundaries.
        EXPECT_TRUE(Near(s.Pixel(c.x, 1), 0xFF000000u | static_cast<uint32_t>(10 * c.column) << 16, 1)) << c.x;
    }
    // The surface is 120 wide but the target rect ends at x 99.
    EXPECT_EQ(s.Pixel(100, 1), 0u);  // nothing beyond the destination
    // Smaller than the source: scaled down as a whole (the last column still ends the row).
    Surface small(10, 4);
    {
        Graphics g(small);
        DrawImageGrid(g, {0, 0, 10, 4}, &image, {0, 0, 20, 4}, 5, -1, 255, true);
    }
    // Red above 150 at the last destination pixel means a source column of 16 or more was sampled
    // there, so the right edge survives the downscale.
    EXPECT_GT((small.Pixel(9, 1) >> 16) & 0xFF, 150u);
    // Without the centre piece the middle stays empty, the corners are drawn.
    Bitmap frame(9, 9, kRed);
    Surface hollow(30, 30);
    {
        Graphics g(hollow);
        // Splits at 4 on the 9 x 9 frame: (1, 1) lies in the top-left corner piece and (15, 1) in
        // the stretched top edge. (15, 15) lies in the centre, which the false final argument
        // leaves undrawn.
        DrawImageGrid(g, {0, 0, 30, 30}, &frame, {0, 0, 9, 9}, 4, 4, 255, false);
    }
    EXPECT_TRUE(Near(hollow.Pixel(1, 1), kRed));
    EXPECT_EQ(hollow.Pixel(15, 15), 0u);
    EXPECT_TRUE(Near(hollow.Pixel(15, 1), kRed));
    // Magenta is transparent in images without alpha only.
    Bitmap keyed(2, 1, 0xFFFF00FFu);
    // The whole 2 x 1 image is the key colour, so after the draw nothing at all should reach the
    // surface.
    keyed.SetHasAlpha(false);
    Surface k(2, 1);
    {
        Graphics g(k);
        DrawImage(g, {0, 0, 2, 1}, &keyed, -1, -1);
    }
    EXPECT_EQ(k.Pixel(0, 0), 0u);
}

// Strip frames are image width / frame count wide: 200 / 4 = 50, so frame 1 starts at x 50. The
// expected looks are frame 0 (red) at rest, frame 1 (green) hot, frame 2 (blue) pressed and frame
// 3 (grey) disabled.
TEST_F(ControlsFixture, ButtonFramesFollowStatesAndCheckedDisabledIsFrame7) {
    CDirectUIButton button;
    // The button covers x 10..49 and y 10..29, so (30, 20) is inside it and (200, 200) is well
    // outside.
    button.Create(u"", {10, 10, 40, 20}, &host, 5);
    // A 4-frame image 200 wide: frames 50 wide.
    button.SetImage(SolidStrip(50, 20, {kRed, kGreen, kBlue, kGrey}));
    EXPECT_EQ(StripFrame(*button.GetImage(), 4, 1), (Rect{50, 0, 50, 20}));
    EXPECT_TRUE(Near(Pixel(30, 20), kRed));
    // Mouse events go through the host, which hit-tests and dispatches them. A move with no button
    // flag is a plain hover.
    host.Mouse(WM_MOUSEMOVE, 30, 20);
    EXPECT_EQ(button.GetState(), CDirectUIButton::kHot);
    EXPECT_TRUE(Near(Pixel(30, 20), kGreen));
    host.Mouse(WM_LBUTTONDOWN, 30, 20, MK_LBUTTON);
    EXPECT_TRUE(Near(Pixel(30, 20), kBlue));
    // Pressed and released outside: no command, back to normal.
    host.Mouse(WM_MOUSEMOVE, 200, 200, MK_LBUTTON);
    // Moving away with the button still held gives kPressedOutside. The release out there then
    // restores kNormal and sends no command.
    EXPECT_EQ(button.GetState(), CDirectUIButton::kPressedOutside);
    host.Mouse(WM_LBUTTONUP, 200, 200);
    EXPECT_EQ(button.GetState(), CDirectUIButton::kNormal);
    EXPECT_TRUE(host.Codes(DUI_COMMAND).empty());
    // Pressed and released inside: one command with code 1.
    host.Mouse(WM_LBUTTONDOWN, 30, 20, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 30, 20);
    // host.Codes lists the codes of the recorded DUI_COMMAND notices. A click inside must send
    // exactly one, with code 1.
    EXPECT_EQ(host.Codes(DUI_COMMAND), std::vector<int32_t>{1});
    button.SetEnabled(false);
    EXPECT_TRUE(Near(Pixel(30, 20), kGrey));
    // Checkable: 8 frames; disabled and checked draws frame 7.
    button.SetImage(SolidStrip(10, 20, {kRed, kGreen, kBlue, kGrey, kCyan, kMagentaish, kYellow, kWhite}));
    // The new strip has eight 10-wide frames in eight different colours, so the sampled colour
    // tells which of the eight is drawn.
    button.SetCheckable(true);
    button.SetChecked(true);
    // Checked and disabled together select frame 7, the last frame, which shows as white.
    EXPECT_EQ(button.FrameIndex(), 7);
    EXPECT_TRUE(Near(Pixel(30, 20), kWhite));
    button.SetEnabled(true);
    button.SetSelected(true);  // the active tab: pressed look
    // Enabled, checked and selected selects frame 6, the yellow one.
    EXPECT_EQ(button.FrameIndex(), 6);
}

TEST_F(ControlsFixture, ButtonStatesPicture) {
    // Four buttons side by side in normal, hot, pressed and disabled looks, on a grid image with
    // a 2-pixel border in each frame.
    auto strip = std::make_shared<Bitmap>(4 * 12, 12);
    // Four 12 x 12 frames side by side. Each has a 2-pixel border in one dark colour around a fill
    // that differs per state.
    const uint32_t fills[] = {0xFF4080C0, 0xFF60A0E0, 0xFF205080, 0xFFA0A0A0};
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool border = x < 2 || y < 2 || x > 9 || y > 9;
                strip->SetPixel(f * 12 + x, y, border ? 0xFF102030 : fills[f]);
            }
    CDirectUIButton buttons[4];
    for (int i = 0; i < 4; ++i) {
        // Buttons 36 wide start every 40 pixels (x 0, 40, 80 and 120), so the captured area 0..155
        // takes in all four buttons and the gaps.
        buttons[i].Create(u"", {i * 40, 0, 36, 24}, &host, 10 + i);
        buttons[i].SetImage(strip, 5, 5);
    }
    // These messages go straight to a single control instead of through the host. Only buttons[1]
    // turns hot and only buttons[2] is pressed.
    SendControlMessage(&buttons[1], DUI_MOUSEMOVE, 0, MakePointLParam(5, 5));
    SendControlMessage(&buttons[2], DUI_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(5, 5));
    buttons[3].SetEnabled(false);
    EXPECT_EQ(buttons[1].GetState(), CDirectUIButton::kHot);
    host.UpdateWindow();
    const Rect area{0, 0, 156, 24};
    auto picture = host.GetSurface()->ToBitmap(&area);
    EXPECT_TRUE(controlstest::MatchesReference(*picture, "button_states"));
    // Releases buttons[2], the one button still pressed, after the picture has been compared.
    SendControlMessage(&buttons[2], DUI_LBUTTONUP, 0, MakePointLParam(5, 5));
}

TEST_F(ControlsFixture, TransparentPixelsOfATransCheckButtonReachTheControlBehind) {
    CDirectUIButton behind, round;
    // Both buttons cover the same square. The hit tests below expect round, created second, to be
    // on top wherever its pixels are opaque.
    behind.Create(u"", {0, 0, 100, 100}, &host, 1);
    round.Create(u"", {0, 0, 100, 100}, &host, 2);
    // Frames are 100 wide in a 400-wide image. The zero fill is fully transparent, and x 50..99 of
    // every frame is then set to opaque red.
    auto image = std::make_shared<Bitmap>(400, 100, 0u);  // left half of each frame transparent
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 100; ++y)
            for (int x = 50; x < 100; ++x) image->SetPixel(f * 100 + x, y, kRed);
    round.SetImage(image, 0, 0);
    // With the transparency check on, a point over a transparent pixel of the drawn frame falls
    // through to the control underneath.
    round.SetTransparencyCheck(true);
    EXPECT_EQ(host.HitTest({20, 50}, HIT_VISIBLE_ENABLED), &behind);
    EXPECT_EQ(host.HitTest({80, 50}, HIT_VISIBLE_ENABLED), &round);
    host.Mouse(WM_LBUTTONDOWN, 20, 50, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 20, 50);
    // The click at x 20 lands on a transparent part of round, so the command comes from behind,
    // whose id is 1.
    ASSERT_EQ(host.notices.back().msg, DUI_COMMAND);
    EXPECT_EQ(host.notices.back().id, 1);
}

TEST_F(ControlsFixture, CheckBoxTogglesBeforeItsClickIsReported) {
    // The owner reads the check box in its command handler: it must already be toggled.
    struct Owner : RecordingHost {
        bool ProcessMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& r) override {
            if (msg == DUI_COMMAND) seenChecked.push_back(box->IsChecked());
            return RecordingHost::ProcessMessage(msg, w, l, r);
        }
        CDirectUICheckBox* box = nullptr;
        std::vector<bool> seenChecked;
    } owner;
    ASSERT_TRUE(owner.CreateHostWindow(nullptr, {0, 0, 200, 40}));
    CDirectUICheckBox box;
    owner.box = &box;
    box.Create(u"开启透明效果", {10, 10, 150, 20}, &owner, 8);
    box.SetImage(SolidStrip(16, 16, {kRed, kGreen, kBlue, kGrey, kCyan, kMagentaish, kYellow, kWhite}));
    // The press and release at (15, 20) are inside the box's rect, x 10..159 and y 10..29.
    owner.Mouse(WM_LBUTTONDOWN, 15, 20, MK_LBUTTON);
    owner.Mouse(WM_LBUTTONUP, 15, 20);
    EXPECT_EQ(owner.seenChecked, std::vector<bool>{true});
    // Checked and hot gives frame 5. Moving the pointer away drops hot and gives frame 4 (checked,
    // normal), which is drawn cyan.
    EXPECT_EQ(box.FrameIndex(), 5);  // checked and hot
    owner.Mouse(WM_MOUSEMOVE, 190, 35);
    EXPECT_EQ(box.FrameIndex(), 4);
    owner.UpdateWindow();
    EXPECT_TRUE(Near(owner.GetSurface()->Pixel(15, 20), kCyan));
    box.SetEnabled(false);
    // Disabled while checked gives frame 7, the same scheme as the button.
    EXPECT_EQ(box.FrameIndex(), 7);
    box.SetEnabled(true);
    // Pressed inside, released outside: nothing changes, nothing is reported.
    owner.Mouse(WM_LBUTTONDOWN, 15, 20, MK_LBUTTON);
    // The release at (190, 35) is outside the box, so the check stays on and no second DUI_COMMAND
    // reaches the hook.
    owner.Mouse(WM_LBUTTONUP, 190, 35);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(owner.seenChecked.size(), 1u);
    // The picture of the checked box with its caption (for the eye; the box is checked above).
    owner.UpdateWindow();
    const Rect area{0, 0, 200, 40};
    // Only written to a temporary file; no expectation depends on it.
    owner.GetSurface()->ToBitmap(&area)->SavePng((testsupport::TempRoot() + "/checkbox.png").c_str());
}

TEST(LedTimerTest, GlyphsFromTheRight) {
    using G = std::vector<int>;
    // Glyph lists run from the rightmost cell leftwards: seconds units, seconds tens, colon,
    // minute digits, then a minus for negative values. -65 is 1 minute 5 seconds, giving 5, 0,
    // colon, 1, 0, minus. Minutes keep at least two digits (0 gives 0, 0) and grow as needed (123
    // gives 3, 2, 1; 10000 gives 0, 0, 0, 0, 1).
    constexpr int C = CDirectUILedTimer::kColon, M = CDirectUILedTimer::kMinus;
    const struct {
        int64_t seconds;
        G glyphs;
    } cases[] = {
        {-65, {5, 0, C, 1, 0, M}},
        {123 * 60 + 45, {5, 4, C, 3, 2, 1}},
        {0, {0, 0, C, 0, 0}},
        {59, {9, 5, C, 0, 0}},
        {99 * 60 + 59, {9, 5, C, 9, 9}},
        {-(10000 * 60), {0, 0, C, 0, 0, 0, 0, 1, M}},
        {INT64_MIN, CDirectUILedTimer::Glyphs(INT64_MIN)},  // no overflow
    };
    // The INT64_MIN row compares Glyphs with itself, so it only requires the call to return. The
    // check after the loop adds that the minus still ends the list.
    for (const auto& c : cases) EXPECT_EQ(CDirectUILedTimer::Glyphs(c.seconds), c.glyphs) << c.seconds;
    EXPECT_EQ(CDirectUILedTimer::Glyphs(INT64_MIN).back(), M);
}

TEST_F(ControlsFixture, LedTimerDrawsItsGlyphsIntoCellsFromTheRight) {
    // Glyph i of the strip is a solid colour of blue = 20 * i + 10.
    auto strip = std::make_shared<Bitmap>(12 * 6, 10);
    // Glyph i is a solid 6 x 10 block whose blue channel is 20 * i + 10, so a sampled colour
    // identifies the glyph index drawn in that cell.
    for (int i = 0; i < 12; ++i)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 6; ++x) strip->SetPixel(i * 6 + x, y, 0xFF000000u | static_cast<uint32_t>(20 * i + 10));
    CDirectUILedTimer led;
    led.Create(u"", {0, 0, 80, 10}, &host, 3);
    // Eight cells across 80 pixels makes each cell 10 wide. Cell i from the right spans x 70 - 10
    // * i .. 79 - 10 * i, and the loop samples its centre, 80 - 10 * i - 5.
    led.SetCellCount(8);
    led.SetImage(strip);
    for (int64_t value : {int64_t{-65}, int64_t{123 * 60 + 45}}) {
        led.SetValue(value);
        const std::vector<int> glyphs = CDirectUILedTimer::Glyphs(value);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const int x = 80 - static_cast<int>(i) * 10 - 5;
            EXPECT_TRUE(Near(Pixel(x, 5), 0xFF000000u | static_cast<uint32_t>(20 * glyphs[i] + 10), 2)) << value << " " << i;
        }
        // Both values produce six glyphs, so the two leftmost cells (x 0..19) hold none. x 5 must
        // keep 0xFF202020 instead of any glyph colour.
        EXPECT_TRUE(Near(Pixel(5, 5), 0xFF202020));  // cells beyond the glyphs stay empty
    }
}

namespace {
// A strip of 12 seven-segment glyphs (0-9, colon, minus) of 7 x 11 pixels.
std::shared_ptr<Bitmap> SegmentStrip() {
    // Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom left), f (top left), g (middle).
    static const char* kSegments[] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    // An 84 x 11 strip on a dark green ground; lit segment pixels are bright green.
    auto strip = std::make_shared<Bitmap>(12 * 7, 11, 0xFF001000u);
    auto on = [&](int glyph, int x, int y) { strip->SetPixel(glyph * 7 + x, y, 0xFF40FF40u); };
    // Each segment is four lit pixels. Horizontal ones (a, g, d) sit on rows 0, 5 and 10 across
    // columns 1..4. Vertical ones sit on column 5 (b, c) or column 0 (e, f), over rows 1..4 or
    // 6..9.
    for (int d = 0; d < 10; ++d) {
        for (const char* s = kSegments[d]; *s; ++s) {
            for (int i = 1; i <= 4; ++i) {
                switch (*s) {
                case 'a': on(d, i, 0); break;
                case 'd': on(d, i, 10); break;
                case 'g': on(d, i, 5); break;
                case 'b': on(d, 5, i); break;
                case 'c': on(d, 5, 5 + i); break;
                case 'e': on(d, 0, 5 + i); break;
                case 'f': on(d, 0, i); break;
                }
            }
        }
    }
    // Glyph 10 is two dots at column 3, rows 3 and 7. Glyph 11 is the middle row, columns 1..4.
    on(10, 3, 3);
    on(10, 3, 7);
    for (int i = 1; i <= 4; ++i) on(11, i, 5);
    return strip;
}
}  // namespace

TEST_F(ControlsFixture, LedTimerPictures) {
    CDirectUILedTimer led;
    // 56 / 8 gives 7-pixel cells, the width of one glyph, and the control is exactly one glyph
    // tall.
    led.Create(u"", {0, 0, 56, 11}, &host, 3);
    led.SetCellCount(8);
    led.SetImage(SegmentStrip());
    const Rect area{0, 0, 56, 11};
    for (auto [value, name] : {std::pair<int64_t, const char*>{-65, "led_minus_1_05"}, {123 * 60 + 45, "led_123_45"}}) {
        led.SetValue(value);
        host.UpdateWindow();
        EXPECT_TRUE(controlstest::MatchesReference(*host.GetSurface()->ToBitmap(&area), name));
    }
}

TEST_F(ControlsFixture, SlideBarThumbPositionsAndNotices) {
    CDirectUISlideBar bar;
    // The bar is 110 wide with a 10-wide thumb (one SolidStrip frame), leaving 100 pixels of
    // travel. Positions map one to one onto x (50 gives x 50), and out-of-range positions clamp:
    // 150 to 100 and -5 to 0.
    bar.Create(u"", {0, 0, 110, 10}, &host, 4);
    bar.SetImages(SolidStrip(10, 10, {kRed, kGreen, kBlue, kGrey}), nullptr);
    const struct {
        int pos;
        int32_t x;
    } cases[] = {{0, 0}, {50, 50}, {100, 100}, {150, 100}, {-5, 0}};
    for (const auto& c : cases) {
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.ThumbRect().x, c.x) << c.pos;
    }
    for (int pos : {0, 50, 100}) {
        bar.SetPos(pos);
        // Thumb frame 0 is red and spans pos..pos + 9, so its centre pos + 5 must be red.
        EXPECT_TRUE(Near(Pixel(pos + 5, 5), kRed)) << pos;
    }
    // A press on the track before the thumb (at 100): kind 2, the position under the pointer.
    host.Mouse(WM_LBUTTONDOWN, 30, 5, MK_LBUTTON);
    // The press at x 30 jumps to 25, the position that puts the thumb's centre (5 pixels in) under
    // the pointer. Dragging to x 60 then gives 55 the same way.
    EXPECT_EQ(bar.GetPos(), 25);
    EXPECT_EQ(host.lastKind, CDirectUISlideBar::kTrackDown);
    host.Mouse(WM_MOUSEMOVE, 60, 5, MK_LBUTTON);
    EXPECT_EQ(host.lastKind, CDirectUISlideBar::kDragging);
    EXPECT_EQ(host.lastPosition, 55);
    host.Mouse(WM_LBUTTONUP, 60, 5);
    EXPECT_EQ(host.lastKind, CDirectUISlideBar::kReleased);
    host.Mouse(WM_LBUTTONDOWN, 100, 5, MK_LBUTTON);
    // After the release the thumb sits at 55..64, so a press at x 100 lies beyond it and reports
    // kTrackUp.
    EXPECT_EQ(host.lastKind, CDirectUISlideBar::kTrackUp);
    host.Mouse(WM_LBUTTONUP, 100, 5);
    // Vertical: the same along y.
    bar.SetRect(0, 0, 10, 110);
    // Vertical with max 10 on a 110-high bar: 100 pixels of travel over 10 steps is 10 pixels per
    // step, so position 5 puts the thumb at y 50.
    bar.SetVertical(true);
    bar.SetMax(10);
    bar.SetPos(5);
    EXPECT_EQ(bar.ThumbRect(), (Rect{0, 50, 10, 10}));
}

TEST_F(ControlsFixture, LabelScrollsTooWideTextsAndReportsLinkClicks) {
    CDirectUILabel label;
    label.Create(u"一段很长很长很长很长的电台名称", {0, 0, 40, 16}, &host, 6);
    // The text must be wider than the 40-pixel label for scrolling to apply at all.
    const int32_t width = MeasureText(label.GetText(), label.GetFont()).width;
    ASSERT_GT(width, 40);
    label.StartMarquee();
    label.ScrollStep();
    // In the default marquee each step moves the text one pixel left. After width steps in all,
    // the offset wraps back to 0.
    EXPECT_EQ(label.GetScrollOffset(), -1);
    for (int i = 1; i < width; ++i) label.ScrollStep();
    EXPECT_EQ(label.GetScrollOffset(), 0);  // round again after its whole width
    // In bounce mode the offset must swing between 40 - width - 4 and 4, an overshoot of 4 pixels
    // at each end. 4 * width steps are enough to reach both turning points.
    label.SetScrollMode(CDirectUILabel::kScrollBounce);
    int lowest = 0, highest = -1000;
    for (int i = 0; i < 4 * width; ++i) {
        label.ScrollStep();
        lowest = std::min(lowest, label.GetScrollOffset());
        highest = std::max(highest, label.GetScrollOffset());
    }
    EXPECT_EQ(lowest, 40 - width - 4);
    EXPECT_EQ(highest, 4);
    // New text resets the offset. A text that fits is not scrolled even though a scroll mode is
    // still set.
    label.SetText(u"短");
    EXPECT_EQ(label.GetScrollOffset(), 0);
    label.ScrollStep();
    EXPECT_EQ(label.GetScrollOffset(), 0);  // fits: no scrolling
    label.SetScrollMode(CDirectUILabel::kScrollNone);
    // A link: clicks on the text are reported, clicks beside it are not.
    label.SetLink(true);
    // A 200-wide label leaves room beside the short text. MeasureTextRect gives where the text is
    // drawn, so text.x + 2 is on the text and x 190 is not.
    label.SetRect(0, 0, 200, 16);
    label.SetText(u"官网");
    const Rect text = label.MeasureTextRect();
    host.Mouse(WM_LBUTTONDOWN, text.x + 2, 8, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, text.x + 2, 8);
    host.Mouse(WM_LBUTTONDOWN, 190, 8, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 190, 8);
    EXPECT_EQ(host.Codes(DUI_COMMAND), std::vector<int32_t>{1});
}

TEST_F(ControlsFixture, SplitterDragsAndCollapses) {
    CDirectUISplitterPanel split;
    // In a 400-wide splitter the expected default split is 150 with a 6-wide bar, so the right
    // pane starts at 156 and takes the remaining 244.
    split.Create(u"", {0, 0, 400, 200}, &host, 7);
    CDirectUIPanel left, right;
    left.Create(u"", {}, &split, 71);
    right.Create(u"", {}, &split, 72);
    split.SetPanes(&left, &right);
    EXPECT_EQ(left.GetRect(), (Rect{0, 0, 150, 200}));
    EXPECT_EQ(right.GetRect(), (Rect{156, 0, 244, 200}));
    // The press on the bar at x 152 and a drag 50 pixels right make the split 200. The right pane
    // then starts at 206 and is 400 - 206 = 194 wide.
    host.Mouse(WM_LBUTTONDOWN, 152, 20, MK_LBUTTON);
    host.Mouse(WM_MOUSEMOVE, 202, 20, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 202, 20);
    EXPECT_EQ(split.GetSplitPosition(), 200);
    EXPECT_EQ(right.GetRect(), (Rect{206, 0, 194, 200}));
    split.ToggleCollapse();
    EXPECT_EQ(left.GetRect().width, 0);
    split.SetRect(0, 0, 500, 200);  // a resize keeps it collapsed
    EXPECT_TRUE(split.IsCollapsed());
    split.ToggleCollapse();
    // Expanding again restores the split from before the collapse, 200.
    EXPECT_EQ(split.GetSplitPosition(), 200);
    split.SetSplitPosition(10000);
    // Clamped to 500 - 6 = 494, the widest split that still leaves room for the 6-wide bar in the
    // 500-wide panel.
    EXPECT_EQ(split.GetSplitPosition(), 494);
}

TEST_F(ControlsFixture, ImageViewReportsItemsAndAnswersThePointQuestion) {
    CDirectUIImageView view;
    view.Create(u"", {0, 0, 300, 200}, &host, 9);
    view.AddItem(SolidStrip(40, 30, {kBlue}), u"默认", 100);
    // An item without an image still gets a cell and can be hit and selected.
    view.AddItem(nullptr, u"深色", 200);
    EXPECT_EQ(view.ItemRect(1), (Rect{112, 8, 96, 96}));
    int item = -2;
    // DUI_POINTINSIDE takes the point in wParam and writes the item index through the int pointer
    // in lParam. The index is -1 when the point is outside every item.
    SendControlMessage(&view, DUI_POINTINSIDE, static_cast<WPARAM>(MakePointLParam(120, 20)), reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item, 1);
    SendControlMessage(&view, DUI_POINTINSIDE, static_cast<WPARAM>(MakePointLParam(290, 190)), reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item, -1);
    host.Mouse(WM_LBUTTONDOWN, 120, 20, MK_LBUTTON);
    host.Mouse(WM_LBUTTONUP, 120, 20);
    // The click reports the item index and the data value passed to AddItem (200), and selects the
    // item.
    EXPECT_EQ(host.lastItem, 1);
    EXPECT_EQ(host.lastData, 200);
    EXPECT_EQ(view.GetSelected(), 1);
    EXPECT_EQ(host.Codes(DUI_NOTIFY).back(), CDirectUIImageView::kItemClick);
}

TEST_F(ControlsFixture, RichEditReportsChangesAndFocusLoss) {
    CDirectUIRichEdit edit;
    // GetEdit gives the hosted edit, whose user edits the control reports.
    edit.Create(u"http://", {10, 10, 200, 22}, &host, 12);
    ASSERT_NE(edit.GetEdit(), nullptr);
    EXPECT_EQ(edit.GetText(), u"http://");
    // Puts the caret after the seven characters of the initial text, so the insertion appends.
    edit.GetEdit()->SetSel(7, 7);
    edit.GetEdit()->ReplaceSel(u"127.0.0.1");
    EXPECT_EQ(edit.GetText(), u"http://127.0.0.1");
    ASSERT_FALSE(host.notices.empty());
    EXPECT_EQ(host.notices.back().msg, DUI_COMMAND);
    EXPECT_EQ(host.notices.back().code, static_cast<int32_t>(CDirectUIRichEdit::kChanged));
    // The control answers DUI_QUERYFOCUSTARGET with itself.
    EXPECT_EQ(reinterpret_cast<CControl*>(SendControlMessage(&edit, DUI_QUERYFOCUSTARGET, 0, 0)), &edit);
    const size_t before = host.notices.size();
    edit.SetText(u"plain");  // the program's own change is not reported
    EXPECT_EQ(host.notices.size(), before);
    EXPECT_EQ(edit.GetText(), u"plain");
}

// Every name must produce a control that reports that same type name. Lookup ignores case but
// keeps the canonical name, and an unknown name gives nullptr.
TEST(ControlFactoryTest, TypeNamesMakeTheirControls) {
    for (std::u16string_view name :
         {u"DirectUIFrame", u"DirectUIPanel", u"DirectUIButton", u"DirectUICheckBox", u"DirectUILabel",
          u"DirectUILedTimer", u"DirectUIPicture", u"DirectUISlideBar", u"DirectUISplitPanel", u"DirectUIHead",
          u"DirectUIImageView", u"DirectUIScrollBar", u"DirectUITreeCtrl"}) {
        auto control = CreateControlByType(name);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->GetTypeName(), name);
    }
    EXPECT_EQ(CreateControlByType(u"directuibutton")->GetTypeName(), u"DirectUIButton");
    EXPECT_EQ(CreateControlByType(u"DirectUINothing"), nullptr);
}

TEST_F(ControlsFixture, NineGridSlideBarAndCheckBoxPictures) {
    // A 9 x 9 frame (dark border, light inside, one marked corner) through the grid at 40 x 24.
    auto frame = std::make_shared<Bitmap>(9, 9, 0xFFE0E8F0);
    // A 9 x 9 light square with a one-pixel dark border and one red pixel just inside the top-left
    // corner.
    for (int i = 0; i < 9; ++i) {
        frame->SetPixel(i, 0, 0xFF203040);
        frame->SetPixel(i, 8, 0xFF203040);
        frame->SetPixel(0, i, 0xFF203040);
        frame->SetPixel(8, i, 0xFF203040);
    }
    frame->SetPixel(1, 1, 0xFFFF0000);
    struct Grid : CControl {
        std::u16string_view GetTypeName() const override { return u"Grid"; }
        // Draws the frame across the client rect with splits at 4, as in the nine-grid test.
        void Draw(Graphics& g) override { DrawImage(g, GetClientRect(), image.get(), 4, 4); }
        std::shared_ptr<Bitmap> image;
    } grid;
    grid.image = frame;
    grid.Create(u"", {0, 0, 40, 24}, &host, 1);
    // Slide bars at 0, 50 and 100 with a track and a 4-frame thumb.
    auto track = std::make_shared<Bitmap>(8, 4, 0xFF9098A0);
    auto thumb = SolidStrip(8, 12, {0xFF2C8CC0, 0xFF60A0E0, 0xFF205080, 0xFFA0A0A0});
    CDirectUISlideBar bars[3];
    for (int i = 0; i < 3; ++i) {
        // Three 108 x 12 bars 14 pixels apart (y 0, 14 and 28) at positions 0, 50 and 100. The 190
        // x 42 capture also covers the check box at x 170..185.
        bars[i].Create(u"", {50, i * 14, 108, 12}, &host, 2 + i);
        bars[i].SetImages(thumb, track);
        bars[i].SetFill(1, 0, 4);
        bars[i].SetFontColour(0xFF2C8CC0);
        bars[i].SetPos(i * 50);
    }
    // A checked check box without a caption.
    CDirectUICheckBox box;
    box.Create(u"", {170, 0, 16, 16}, &host, 5);
    box.SetImage(SolidStrip(16, 16, {kRed, kGreen, kBlue, kGrey, kCyan, kMagentaish, kYellow, kWhite}));
    box.SetChecked(true);
    host.UpdateWindow();
    const Rect area{0, 0, 190, 42};
    EXPECT_TRUE(controlstest::MatchesReference(*host.GetSurface()->ToBitmap(&area), "grid_slidebars_checkbox"));
}
