// CSkinWnd: the skin and colour pages, the package list, tones, transparency and the notices to
// the main window. User-interface thread only.
#include "directui/SkinWnd.h"

#include <algorithm>
#include <filesystem>

#include "directui/SkinColour.h"
#include "platform/Text.h"
#include "platform/gui/Input.h"

namespace {
// Lower-cases only the ASCII letters A to Z and leaves every other character as it is, so the
// "skin" folder and ".zip" extension checks below match in any ASCII case.
std::u16string Lower(std::u16string s) {
    for (char16_t& c : s) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return s;
}

// Returns the part after the last '/' or '\\', or the whole string when there is no separator;
// FillSkinList compares it with the stored SkinName to reselect the remembered package.
std::u16string FileName(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}
}  // namespace

CSkinWnd::CSkinWnd(CSkinLoader& loader, ISkinChoices& choices, HWND notify, std::u16string programFolder)
    : m_loader(loader), m_choices(choices), m_notify(notify), m_programFolder(std::move(programFolder)) {
    SetName(u"SkinWnd");
    // Swatches and colour bars show fixed colours that must not take the tone.
    for (CDirectUIButton& b : m_colorButtons) b.SetTintImages(false);
    for (CDirectUISlideBar* bar : {&m_hue, &m_saturation, &m_luminance}) bar->SetTintImages(false);
}

bool CSkinWnd::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    // The base class handles creation first, so this window exists before the children are created
    // with it as parent; each child gets a name and the id that DUI_COMMAND and DUI_NOTIFY compare
    // against.
    case DUI_CREATE: {
        const bool handled = CDirectUIPopWin::ProcessMessage(msg, wParam, lParam, result);
        auto make = [&](CControl& c, const char16_t* name, const char16_t* text, int32_t id) {
            c.SetName(name);
            c.Create(text, {}, this, id);
        };
        make(m_toSkin, u"ToSkinButton", u"皮肤", kToSkin);
        make(m_toColor, u"ToColorButton", u"颜色", kToColor);
        make(m_imageList, u"ImageList", u"", kImageList);
        for (int i = 0; i < 8; ++i) {
            // Builds "ColorButton0" to "ColorButton7" with ids 120 to 127; a single digit
            // character is enough because i stays below 8.
            const std::u16string name = u"ColorButton" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            make(m_colorButtons[i], name.c_str(), u"", kColorButton0 + i);
        }
        make(m_defaultColor, u"DefaultColor", u"", kDefaultColor);
        make(m_hue, u"Hue", u"", kHue);
        make(m_saturation, u"Saturation", u"", kSaturation);
        make(m_luminance, u"Luminance", u"", kLuminance);
        make(m_transparentCheck, u"TransparentCheckBox", u"开启透明效果", kTransparentCheck);
        make(m_transparentBar, u"TransparentValueBar", u"", kTransparentBar);
        // Hue, saturation and luminance bars count in tenths, matching the times 10 in SetBarsTo
        // and the divide by 10 in OnColourBarReleased; the transparency bar runs 0..254 so that
        // 255 - value stays between 1 and 255.
        m_hue.SetMax(3600);
        m_saturation.SetMax(1000);
        m_luminance.SetMax(1000);
        m_transparentBar.SetMax(254);
        return handled;
    }
    case DUI_COMMAND: {
        const int32_t id = static_cast<int32_t>(LoWord(wParam));
        // Ids 120..127 index kPresets. The loader is tinted first, then the bars follow the
        // preset, then the choice is stored.
        if (id >= kColorButton0 && id < kColorButton0 + 8) {
            const uint32_t colour = kPresets[id - kColorButton0];
            m_loader.SetTone(colour);
            SetBarsTo(colour);
            m_choices.SetTone(colour);
        } else if (id == kDefaultColor) {
            // Turns tinting off, points the bars at the skin's default colour and stores tone 0,
            // which ISkinChoices reads as "no tone".
            m_loader.ToneOff();
            SetBarsTo(DefaultColour());
            m_choices.SetTone(0);
        } else if (id == kToSkin || id == kToColor) {
            ShowSkinPage(id == kToSkin);
        } else if (id == kTransparentCheck) {
            // Stores the switch, enables the bar only while it is on, and sends the bar's current
            // value with lParam 1 or 0.
            const bool on = m_transparentCheck.IsChecked();
            m_choices.SetTransparent(on);
            m_transparentBar.SetEnabled(on);
            SendTransparency(m_transparentBar.GetPos(), on);
        } else {
            // Unknown ids leave the switch and go to the base class's ProcessMessage at the end.
            break;
        }
        result = 0;
        return true;
    }
    case DUI_NOTIFY: {
        // lParam carries the NotifyRecord; the casts to the derived records below are chosen by
        // the sender together with the code.
        const auto* record = reinterpret_cast<const NotifyRecord*>(lParam);
        if (!record) break;
        if (record->sender == &m_imageList && record->code == CDirectUIImageView::kItemClick) {
            ChooseSkin(static_cast<const ImageViewNotifyRecord*>(record)->item);
        } else if (record->code == CDirectUISlideBar::kNotifyCode &&
                   (record->sender == &m_hue || record->sender == &m_saturation || record->sender == &m_luminance)) {
            // The colour bars apply a tone only on kReleased, so the skin is recoloured once per
            // drag instead of on every move.
            if (static_cast<const SlideNotifyRecord*>(record)->kind == CDirectUISlideBar::kReleased) OnColourBarReleased();
        } else if (record->code == CDirectUISlideBar::kNotifyCode && record->sender == &m_transparentBar) {
            const auto* slide = static_cast<const SlideNotifyRecord*>(record);
            // Every transparency notice except the release (track jumps and drags) stores and
            // sends the value, so the main window follows the thumb while it moves.
            if (slide->kind != CDirectUISlideBar::kReleased) {
                m_choices.SetTransparentValue(slide->position);
                SendTransparency(slide->position, true);
            }
        } else {
            break;
        }
        result = 0;
        return true;
    }
    default: break;
    }
    return CDirectUIPopWin::ProcessMessage(msg, wParam, lParam, result);
}

uint32_t CSkinWnd::DefaultColour() const {
    // Reads the raw attribute text instead of CPropertyView::GetColour, so the default colour is
    // not tinted by the current tone; a missing attribute gives opaque black.
    const std::u16string* text = m_loader.GetRoot().Node().GetAttribute(u"DefauleColor");
    return text ? ParseSkinColour(*text) : 0xFF000000u;
}

void CSkinWnd::SetBarsTo(uint32_t argb) {
    // SwapRedBlue reorders the ARGB value for RgbToHsl, and the results are scaled to tenths and
    // truncated to fit the bar ranges.
    const Hsl hsl = RgbToHsl(SwapRedBlue(argb));
    m_hue.SetPos(static_cast<int32_t>(hsl.h * 10));
    m_saturation.SetPos(static_cast<int32_t>(hsl.s * 10));
    m_luminance.SetPos(static_cast<int32_t>(hsl.l * 10));
}

void CSkinWnd::OnColourBarReleased() {
    // The reverse of SetBarsTo: the bar tenths go back to HslToRgb with alpha 255, and the red and
    // blue swap restores ARGB order.
    const uint32_t colour =
        SwapRedBlue(HslToRgb(255, m_hue.GetPos() / 10.0, m_saturation.GetPos() / 10.0, m_luminance.GetPos() / 10.0));
    m_loader.SetTone(colour);
    m_choices.SetTone(colour);
}

void CSkinWnd::SendTransparency(int value, bool on) {
    // Turns the bar value into the main window's scale: 0 is sent as 255 and 254 as 1. Nothing is
    // sent without a notify window.
    if (m_notify) SendMessage(m_notify, WM_SKIN_TRANSPARENCY, static_cast<WPARAM>(255 - value), on ? 1 : 0);
}

void CSkinWnd::ChooseSkin(int item) {
    // Ignores indexes outside m_skins and entries without a path. The reset below runs before the
    // send, so DefaultColour still reads the skin that is current before the main window loads the
    // new one.
    if (item < 0 || item >= static_cast<int>(m_skins.size()) || m_skins[item].path.empty()) return;
    m_loader.ToneOff();
    SetBarsTo(DefaultColour());
    m_choices.SetTone(0);
    // Only the controls are reset here; the stored transparency choice and the main window are not
    // told.
    m_transparentCheck.SetChecked(false);
    m_transparentBar.SetPos(0);
    m_transparentBar.SetEnabled(false);
    // A copy: the main window reloads the skin, which may reach this list.
    const std::u16string path = m_skins[item].path;
    // SendMessage waits for the main window to handle the notice, so the pointer to the local copy
    // stays valid for as long as the header promises.
    if (m_notify) SendMessage(m_notify, WM_SKIN_CHOSEN, reinterpret_cast<WPARAM>(path.c_str()), 0);
}

void CSkinWnd::FillSkinList() {
    // Both lists are emptied together so that positions in the image list and in m_skins stay in
    // step.
    m_skins.clear();
    m_imageList.DeleteAllItems();
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::u16string> packages;
    // The error_code overloads end an unreadable folder's iteration instead of throwing. Every
    // folder named "skin" in any ASCII case is scanned, but only the .zip files directly inside
    // it.
    for (const auto& folder : fs::directory_iterator(fs::path(Utf16ToUtf8(m_programFolder)), ec)) {
        if (!folder.is_directory(ec) || Lower(Utf8ToUtf16(folder.path().filename().string())) != u"skin") continue;
        for (const auto& file : fs::directory_iterator(folder.path(), ec)) {
            if (file.is_regular_file(ec) && Lower(Utf8ToUtf16(file.path().extension().string())) == u".zip") {
                packages.push_back(Utf8ToUtf16(file.path().string()));
            }
        }
    }
    // Sorting the full paths by UTF-16 code units gives a fixed, case-sensitive list order
    // whatever order the directory returns.
    std::sort(packages.begin(), packages.end());
    const std::u16string chosen = m_choices.SkinName();
    for (const std::u16string& path : packages) {
        // AddSkinToList refuses duplicate or unopenable packages; on success the new entry is at
        // back(), and its m_skins index becomes the item's data.
        if (!m_loader.AddSkinToList(m_skins, path)) continue;
        const SkinListEntry& entry = m_skins.back();
        const int index = m_imageList.AddItem(entry.preview, entry.name, static_cast<intptr_t>(m_skins.size() - 1));
        if (FileName(path) == chosen) m_imageList.SetSelected(index);
    }
}

bool CSkinWnd::Open(HWND owner, Point screen) {
    // The popup is created only on the first call, at 300 x 236; later calls reuse it. Each call
    // moves it to the point with its current size, refills the list, and sets the bars to the
    // stored tone, or to the skin default when the stored tone is 0.
    if (!GetHwnd() && !CreatePopup(owner, {screen.x, screen.y, 300, 236}, &m_loader)) return false;
    if (NativeWindow* w = GetNativeWindow()) {
        const Rect g = w->Geometry();
        w->SetGeometry({screen.x, screen.y, g.width, g.height});
    }
    FillSkinList();
    SetBarsTo(m_choices.Tone() ? m_choices.Tone() : DefaultColour());
    m_transparentBar.SetPos(m_choices.TransparentValue());
    return true;
}

void CSkinWnd::ShowWindow() {
    // Each showing starts on the skin page and restores the stored transparency switch, and the
    // stored value is sent once the window is visible.
    SetShapeMode(2);
    ShowSkinPage(true);
    const bool on = m_choices.Transparent();
    m_transparentCheck.SetChecked(on);
    m_transparentBar.SetEnabled(on);
    Show(true);
    SendTransparency(m_choices.TransparentValue(), on);
}

void CSkinWnd::ShowSkinPage(bool skinPage) {
    // The pages differ only in visibility: the skin page shows the image list, and the colour page
    // shows the presets, the default button, the three bars and the transparency controls.
    m_skinPage = skinPage;
    m_toSkin.SetSelected(skinPage);
    m_toColor.SetSelected(!skinPage);
    m_imageList.SetVisible(skinPage);
    for (CDirectUIButton& b : m_colorButtons) b.SetVisible(!skinPage);
    for (CControl* c : std::initializer_list<CControl*>{&m_defaultColor, &m_hue, &m_saturation, &m_luminance,
                                                        &m_transparentCheck, &m_transparentBar}) {
        c->SetVisible(!skinPage);
    }
}
