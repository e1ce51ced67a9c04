// Speed icons, row texts, the owner-drawn row backgrounds, and the checks of the radio and input
// dialogs, as tables.
#include <gtest/gtest.h>

#include "browse/InputDlgForm.h"
#include "browse/RadioDlgForm.h"
#include "browse/RadioTreeRows.h"
#include "platform/Text.h"
#include "storage/Radio.h"

// Each case gives a speed and the expected icon index with the second argument false and true. The
// two columns differ only from 13000 up, where the index is 0 before a measurement and 1 after.
// Below that, under 3000 gives 5, 3000–4999 gives 4, 5000–6999 gives 3 and 7000–12999 gives 2,
// while -2 gives 0 and -1 gives 1. Other negatives, such as -7, fall into the under-3000 band with
// 0.
TEST(RadioTreeRows, SpeedIconsAtFillAndAfterAMeasurement) {
    struct Case {
        int speed;
        int fill;
        int measured;
    } cases[] = {{-2, 0, 0},    {-1, 1, 1},    {-7, 5, 5},     {0, 5, 5},     {2999, 5, 5},  {3000, 4, 4},
                 {4999, 4, 4},  {5000, 3, 3},  {6999, 3, 3},   {7000, 2, 2},  {12999, 2, 2}, {13000, 0, 1},
                 {13500, 0, 1}, {600000, 0, 1}};
    for (const Case& c : cases) {
        // Streaming the speed names the failing case in the gtest output.
        EXPECT_EQ(SpeedIconIndex(c.speed, false), c.fill) << c.speed;
        EXPECT_EQ(SpeedIconIndex(c.speed, true), c.measured) << c.speed;
    }
}

// -2 gives 0, -1 and speeds below 3000 give 4, 3000 gives 3, 5000 gives 2, 7000 to 9999 give 1,
// and 10000 gives 0 again.
TEST(RadioTreeRows, OwnStationScale) {
    const std::pair<int, int> cases[] = {{-2, 0}, {-1, 4}, {2999, 4}, {3000, 3}, {5000, 2},
                                         {7000, 1}, {9999, 1}, {10000, 0}};
    for (auto [speed, icon] : cases) EXPECT_EQ(OwnStationSpeedIcon(speed), icon) << speed;
}

TEST(RadioTreeRows, Texts) {
    EXPECT_EQ(CountText(0), u"0");
    // The largest 32-bit unsigned value comes out in full, so the whole unsigned range is printed
    // without a sign.
    EXPECT_EQ(CountText(4294967295u), u"4294967295");
    EXPECT_EQ(StationCountText(12), u"共有12个电台");
    // An inner double quote in the query is left as it is between the added quotes: a"b becomes
    // "a"b".
    EXPECT_EQ(NotFoundText(u"a\"b"), u"找不到\"a\"b\"");
}

// Every case starts from base, a 200 by 20 row at y 40 with all four images available and a
// playing station set, and changes only what it tests.
TEST(RadioTreeRows, RowBackgrounds) {
    CRadio playing, other;
    RowDrawQuery base;
    base.rect = {0, 40, 200, 20};
    base.row = 2;
    base.hasCurPlayImage = base.hasSelectedImage = base.hasHotImage = base.hasStripeImage = true;
    // A row counts as the playing row when its node is this station.
    base.playing = &playing;

    // The playing row shows its marker even when selected.
    RowDrawQuery q = base;
    q.node = &playing;
    q.state = 0x2;
    RowDrawPlan plan = PlanRowBackground(q);
    ASSERT_EQ(plan.paints.size(), 1u);
    EXPECT_EQ(plan.paints[0].image, RowImage::CurPlay);
    // The marker image is painted one pixel wider to the left: x -1 and width 201 from the row's 0
    // and 200.
    EXPECT_EQ(plan.paints[0].rect, (Rect{-1, 40, 201, 20}));
    EXPECT_TRUE(plan.drawn);

    // Without the marker image it is drawn as selected.
    q.hasCurPlayImage = false;
    plan = PlanRowBackground(q);
    ASSERT_EQ(plan.paints.size(), 1u);
    EXPECT_EQ(plan.paints[0].image, RowImage::Selected);
    // The selected image is one pixel narrower on the right: width 199 from 200, with x unchanged.
    EXPECT_EQ(plan.paints[0].rect, (Rect{0, 40, 199, 20}));

    // Selected without a selection image: the tree draws its own.
    q = base;
    q.node = &other;
    q.state = 0x2;
    q.hasSelectedImage = false;
    // drawn false leaves the row to the tree's own painting.
    EXPECT_FALSE(PlanRowBackground(q).drawn);

    // With state 0x1000 in place of 0x2 the hot image is painted; the missing selected image does
    // not matter here.
    q.state = 0x1000;
    plan = PlanRowBackground(q);
    ASSERT_EQ(plan.paints.size(), 1u);
    EXPECT_EQ(plan.paints[0].image, RowImage::Hot);

    // Even rows are striped only while the scroll bar shows.
    q = base;
    q.node = &other;
    // Row 2 with no state and no scroll bar paints nothing.
    EXPECT_FALSE(PlanRowBackground(q).drawn);
    q.verticalScrollShown = true;
    plan = PlanRowBackground(q);
    ASSERT_EQ(plan.paints.size(), 1u);
    // The stripe is inset by one pixel on each side: x 1 and width 198 from 0 and 200.
    EXPECT_EQ(plan.paints[0].rect, (Rect{1, 40, 198, 20}));
    q.row = 3;
    // The odd row 3 is not striped.
    EXPECT_FALSE(PlanRowBackground(q).drawn);
    // Cell passes are never drawn by the owner.
    q.row = 2;
    // base leaves column at its default, which the plan treats as a whole-row pass; 0 names a
    // cell.
    q.column = 0;
    EXPECT_FALSE(PlanRowBackground(q).drawn);
}

// With node left at its default the query stands for the empty area. The area is cut into
// rowHeight blocks from the top of rect, and the second, fourth and so on are striped. With height
// 90 and rowHeight 20 the blocks start at 0, 20, 40, 60 and 80, so stripes land at y 20 and 60,
// each inset to x 1 and width 98.
TEST(RadioTreeRows, EmptyAreaStripesEverySecondBlock) {
    RowDrawQuery q;
    q.rect = {0, 0, 100, 90};
    q.hasStripeImage = true;
    q.rowHeight = 20;
    RowDrawPlan plan = PlanRowBackground(q);
    EXPECT_TRUE(plan.drawn);
    ASSERT_EQ(plan.paints.size(), 2u);
    EXPECT_EQ(plan.paints[0].rect, (Rect{1, 20, 98, 20}));
    EXPECT_EQ(plan.paints[1].rect, (Rect{1, 60, 98, 20}));
    q.rect.height = 70;  // the last stripe is cut at the bottom
    plan = PlanRowBackground(q);
    ASSERT_EQ(plan.paints.size(), 2u);
    // Height 70 leaves the block at 60 only 10 pixels, so that stripe is 10 high.
    EXPECT_EQ(plan.paints[1].rect, (Rect{1, 60, 98, 10}));
    q.verticalScrollShown = true;
    // Unlike rows, the empty area is striped only while the vertical scroll bar is hidden.
    EXPECT_FALSE(PlanRowBackground(q).drawn);
}

namespace {

// Fields that pass every check of Accept: a fresh name and an http link. The order test changes
// one field at a time from here.
RadioFields Good() {
    RadioFields f;
    f.name = u"新电台";
    f.url = u"http://radio.example.com:8000/live.mp3";
    return f;
}

}  // namespace

// CheckName returns the message shown next to the name box with the ok or the error colour. An
// empty name or one of only spaces counts as empty, and up to 30 units pass. An exact match with a
// listed name is refused, but a trailing space makes it differ. Comma, apostrophe and pipe are
// refused while slash, quote and backslash pass.
TEST(RadioDlgForm, NameCheckWhenTheBoxLosesTheFocus) {
    // The listed names a new station may not take.
    RadioDlgForm form({u"已有", u"Ünïcode"});
    struct Case {
        std::u16string name;
        const char16_t* text;
        bool ok;
    } cases[] = {
        {u"", u"电台名不能为空!", false},
        {std::u16string(30, u'a'), u"当前电台名可用", true},
        {std::u16string(31, u'a'), u"电台名不能超过30个字符!", false},
        {u"已有", u"当前电台名不可用", false},
        {u"已有 ", u"当前电台名可用", true},
        {u"a,b", u"文件名不能包含以下字符之一： ,'|", false},
        {u"Bob's", u"文件名不能包含以下字符之一： ,'|", false},
        {u"a|b", u"文件名不能包含以下字符之一： ,'|", false},
        {u"   ", u"电台名不能为空!", false},
        {u"a/b\"c\\d", u"当前电台名可用", true},
        // 15 emoji are 30 UTF-16 units but 15 characters.
        {[] { std::u16string s; for (int i = 0; i < 16; ++i) s += u"\U0001F4FB"; return s; }(), u"当前电台名可用", true},
        {u"Радио 电台 راديو", u"当前电台名可用", true},
    };
    for (const Case& c : cases) {
        const RadioDlgMessage m = form.CheckName(c.name);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.colour, c.ok ? kRadioDlgOkColour : kRadioDlgErrorColour);
    }
    // An over-long name also names the name box as the control to focus.
    EXPECT_EQ(form.CheckName(std::u16string(31, u'a')).focusId, IDC_RADIO_NAME);
}

TEST(RadioDlgForm, OkChecksInOrder) {
    struct Case {
        std::function<void(RadioFields&)> change;
        const char16_t* text;  // null: accepted
        int focus;
    } cases[] = {
        {[](RadioFields&) {}, nullptr, 0},
        {[](RadioFields& f) { f.name.clear(); }, u"电台名不能为空!", IDC_RADIO_NAME},
        {[](RadioFields& f) { f.name = std::u16string(31, u'x'); }, u"电台名不能超过30个字符!", IDC_RADIO_NAME},
        {[](RadioFields& f) { f.name = u"已有"; }, u"当前电台名不可用", 0},
        {[](RadioFields& f) { f.url.clear(); }, u"链接不能为空!", IDC_RADIO_URL},
        {[](RadioFields& f) { f.name = u"a,b"; }, u"文件名不能包含以下字符之一： ,'|", IDC_RADIO_NAME},
        {[](RadioFields& f) { f.name = u"  "; }, u"电台名不能为空!", IDC_RADIO_NAME},
        {[](RadioFields& f) { f.url = u"http://a/b|c"; }, u"链接不能包含以下字符之一： |,'", IDC_RADIO_URL},
        {[](RadioFields& f) { f.url = u"   "; }, u"链接不能为空!", IDC_RADIO_URL},
        {[](RadioFields& f) { f.url = u"radio.example.com/live"; }, u"链接不是有效的播放地址，例如: http://example.com/live.mp3",
         IDC_RADIO_URL},
        {[](RadioFields& f) { f.url = u"http://"; }, u"链接不是有效的播放地址，例如: http://example.com/live.mp3", IDC_RADIO_URL},
        {[](RadioFields& f) { f.url = u"javascript:alert(1)"; }, u"链接不是有效的播放地址，例如: http://example.com/live.mp3",
         IDC_RADIO_URL},
        {[](RadioFields& f) { f.url = u"HTTPS://Example.com/a"; }, nullptr, 0},
        {[](RadioFields& f) { f.url = u"mms://example.com/a"; }, nullptr, 0},
        {[](RadioFields& f) { f.country = u"a|b"; }, u"国家名称不能包含以下字符之一： |,'", IDC_RADIO_COUNTRY},
        {[](RadioFields& f) { f.province = u"a,b"; }, u"省份名称不能包含以下字符之一： |,'", IDC_RADIO_PROVINCE},
        {[](RadioFields& f) { f.city = u"a'b"; }, u"城市名称不能包含以下字符之一： |,'", IDC_RADIO_CITY},
        {[](RadioFields& f) { f.homePage = u"http://x/it's"; }, u"主页链接不能包含以下字符之一： |,'", IDC_RADIO_HOMEPAGE},
        {[](RadioFields& f) { f.programme = u"a,b"; }, u"节目单链接不能包含以下字符之一： |,'", IDC_RADIO_PROGRAMME},
    };
    // A new form per case, since Accept keeps what it took in Result.
    for (size_t i = 0; i < std::size(cases); ++i) {
        RadioDlgForm form({u"已有"});
        RadioFields f = Good();
        // Set before the change so the accepted cases can see the option carried into Result.
        f.addToFavourites = true;
        cases[i].change(f);
        const auto failure = form.Accept(f);
        if (!cases[i].text) {
            EXPECT_FALSE(failure) << i;
            EXPECT_EQ(form.Result().name, f.name);
            EXPECT_TRUE(form.Result().addToFavourites);
            continue;
        }
        ASSERT_TRUE(failure) << i;
        EXPECT_EQ(failure->text, cases[i].text) << i;
        EXPECT_EQ(failure->focusId, cases[i].focus) << i;
        EXPECT_EQ(failure->colour, kRadioDlgErrorColour);
    }
}

TEST(RadioDlgForm, EditingKeepsItsOwnNameAndReadOnlyClosesAtOnce) {
    CRadio station(u"甲台", u"http://a/1", u"http://home", u"", u"http://list", u"中国", u"广东", u"广州", u"", u"", 1, 3, 0);
    RadioDlgForm edit(u"修改电台", &station, {u"甲台", u"乙台"}, false, true);
    // Initial reads the station's fields: name, home page and programme link come from the
    // constructor's first, third and fifth arguments.
    EXPECT_EQ(edit.Initial().name, u"甲台");
    EXPECT_EQ(edit.Initial().homePage, u"http://home");
    EXPECT_EQ(edit.Initial().programme, u"http://list");
    RadioFields f = edit.Initial();
    f.addToFavourites = true;
    // Its own name left the list: the name may stay, the other listed names may not.
    EXPECT_FALSE(edit.Accept(f));
    EXPECT_FALSE(edit.Result().addToFavourites);  // the option is not offered
    f.name = u"乙台";
    // Taking another listed name fails, and a second Accept gives the same message.
    ASSERT_TRUE(edit.Accept(f));
    EXPECT_EQ(edit.Accept(f)->text, u"当前电台名不可用");

    // Only one entry leaves: a second station of that name still blocks it.
    RadioDlgForm twice(u"修改电台", &station, {u"甲台", u"甲台"}, false, false);
    EXPECT_EQ(twice.CheckName(u"甲台").text, u"当前电台名不可用");

    // The read-only form accepts even default fields with an empty name, without running the
    // checks.
    RadioDlgForm details(u"电台信息", &station, {}, true, false);
    RadioFields junk;
    EXPECT_FALSE(details.Accept(junk));
    EXPECT_TRUE(details.ReadOnly());
}

TEST(RadioDlgForm, FieldsAreClippedWithoutSplittingACharacter) {
    // 254 units plus one emoji, a surrogate pair, make 256 units. Cutting at 255 would split the
    // pair, so Clip drops it whole and leaves 254.
    std::u16string longText(254, u'a');
    longText += u"\U0001F4FB";
    EXPECT_EQ(RadioDlgForm::Clip(longText).size(), 254u);
    // Text without surrogates is cut at 255 units.
    EXPECT_EQ(RadioDlgForm::Clip(std::u16string(400, u'b')).size(), 255u);
}

// Check picks its rules by the dialog title. Group names (增加分组) are limited to 8 characters and
// may hold a colon. Renames (重命名) pass 9 characters but refuse the listed file-name characters and
// "..". The link dialog (打开网址) accepts a colon. An empty text and a blank one get different
// messages.
TEST(InputDlgForm, Checks) {
    // The expected message for forbidden characters, with its line break and padding spaces
    // exactly as shown.
    const char16_t* forbidden = u"文件名不能包含以下字符之一：\r\n         \\/':*?\"<>|";
    struct Case {
        const char16_t* title;
        std::u16string text;
        const char16_t* message;  // null: taken
    } cases[] = {
        {u"增加分组", u"", u"不能为空"},
        {u"增加分组", u"123456789", u"分组名不能超过8个字符"},
        {u"增加分组", u"12345678", nullptr},
        {u"增加分组", u"   ", u"名字不能为空"},
        {u"增加分组", u"a:b", nullptr},
        {u"重命名", u"123456789", nullptr},
        {u"重命名", u"a:b", forbidden},
        {u"重命名", u"a/b", forbidden},
        {u"重命名", u"a\"b", forbidden},
        {u"重命名", u"..", u"名称不可用"},
        {u"重命名", u"新名字 \U0001F3B5", nullptr},
        {u"打开网址", u"a:b", nullptr},
        {u"打开网址", u"  ", u"名字不能为空"},
    };
    for (const Case& c : cases) {
        const auto m = InputDlgForm::Check(c.title, c.text);
        if (!c.message) {
            // The title, converted to UTF-8, names the failing case in the output.
            EXPECT_FALSE(m) << Utf16ToUtf8(c.title);
        } else {
            ASSERT_TRUE(m);
            EXPECT_EQ(*m, c.message);
        }
    }
}
