// CSkinWnd: the skin window, a popup in which the user picks a skin package (the "ImageList" of
// the packages' previews), a colour tone (eight presets, the skin's default colour, hue,
// saturation and luminance bars) and the main window's transparency. Tones are applied to the
// skin loader at once; the choices are kept through ISkinChoices (the configuration); the main
// window hears 5043 (wParam: the chosen package's full path, const char16_t*, valid during the
// send) and 5059 (wParam: 255 - transparency value, lParam: 1 on / 0 off).
// Threading: user-interface thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "directui/Button.h"
#include "directui/CheckBox.h"
#include "directui/ImageView.h"
#include "directui/PopWin.h"
#include "directui/SkinLoader.h"
#include "directui/SlideBar.h"

constexpr UINT WM_SKIN_CHOSEN = 5043;
constexpr UINT WM_SKIN_TRANSPARENCY = 5059;

// Where the skin window keeps the user's choices (the main window's configuration); each Set
// stores the value and saves it.
class ISkinChoices {
public:
    virtual uint32_t Tone() const = 0;  // 0: no tone
    virtual void SetTone(uint32_t argb) = 0;
    virtual bool Transparent() const = 0;
    virtual void SetTransparent(bool on) = 0;
    virtual int TransparentValue() const = 0;  // 0..254
    virtual void SetTransparentValue(int value) = 0;
    virtual std::u16string SkinName() const = 0;  // file name of the package

protected:
    ~ISkinChoices() = default;
};

class CSkinWnd : public CDirectUIPopWin {
public:
    static constexpr std::array<uint32_t, 8> kPresets = {0xFF2C8CC0, 0xFFC2413B, 0xFF917D2E, 0xFF438430,
                                                         0xFF673EA5, 0xFF2E7D86, 0xFFB63C8E, 0xFF8D652D};
    enum Id : int32_t {
        kImageList = 100, kToSkin, kToColor, kDefaultColor, kHue, kSaturation, kLuminance, kTransparentCheck,
        kTransparentBar, kColorButton0 = 120,
    };

    // `notify` receives 5043/5059; `programFolder` holds the "Skin" folder (any case).
    CSkinWnd(CSkinLoader& loader, ISkinChoices& choices, HWND notify, std::u16string programFolder);
    std::u16string_view GetTypeName() const override { return u"DirectUIPopWin"; }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Makes the window (hidden) below the screen point, fills the lists and the bars.
    bool Open(HWND owner, Point screen);
    // Shows it (translucent) with the skin page, and tells the main window the transparency.
    void ShowWindow();
    void ShowSkinPage(bool skinPage);
    bool IsSkinPage() const { return m_skinPage; }

    // The packages found, in list order.
    const std::vector<SkinListEntry>& Skins() const { return m_skins; }
    // The skin's "DefauleColor" (opaque black without one).
    uint32_t DefaultColour() const;
    // The three bars to a colour's hue, saturation and luminance (tenths).
    void SetBarsTo(uint32_t argb);

    CDirectUIImageView& ImageList() { return m_imageList; }
    CDirectUIButton& ColorButton(int i) { return m_colorButtons[i]; }
    CDirectUIButton& DefaultColorButton() { return m_defaultColor; }
    CDirectUISlideBar& Hue() { return m_hue; }
    CDirectUISlideBar& Saturation() { return m_saturation; }
    CDirectUISlideBar& Luminance() { return m_luminance; }
    CDirectUICheckBox& TransparentCheck() { return m_transparentCheck; }
    CDirectUISlideBar& TransparentBar() { return m_transparentBar; }

private:
    void FillSkinList();
    void OnColourBarReleased();
    void SendTransparency(int value, bool on);
    void ChooseSkin(int item);

    CSkinLoader& m_loader;
    ISkinChoices& m_choices;
    HWND m_notify;
    std::u16string m_programFolder;
    std::vector<SkinListEntry> m_skins;
    bool m_skinPage = true;

    CDirectUIImageView m_imageList;
    CDirectUIButton m_toSkin, m_toColor, m_defaultColor;
    std::array<CDirectUIButton, 8> m_colorButtons;
    CDirectUISlideBar m_hue, m_saturation, m_luminance, m_transparentBar;
    CDirectUICheckBox m_transparentCheck;
};
