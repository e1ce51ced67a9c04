// The checks and results of the radio dialog (CRadioDlg), apart from its window: the fields it
// starts with, the name check when the name box loses the focus, and the checks of OK, each
// giving the text of the coloured message line and the box that takes the focus.
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRadio;

// Control ids of the radio dialog.
constexpr int IDC_RADIO_MESSAGE = 1011;
constexpr int IDC_RADIO_NAME = 1017;
constexpr int IDC_RADIO_URL = 1027;
constexpr int IDC_RADIO_COUNTRY = 1030;
constexpr int IDC_RADIO_PROVINCE = 1031;
constexpr int IDC_RADIO_CITY = 1032;
constexpr int IDC_RADIO_HOMEPAGE = 1028;
constexpr int IDC_RADIO_PROGRAMME = 1029;
constexpr int IDC_RADIO_FAVOURITE = 1033;
constexpr int IDC_RADIO_OK = 1;
constexpr int IDC_RADIO_CANCEL = 1023;

constexpr uint32_t kRadioDlgErrorColour = 0xFFFF0000u;  // RGB 255, 0, 0
constexpr uint32_t kRadioDlgOkColour = 0xFF007A00u;     // RGB 0, 122, 0

struct RadioFields {
    std::u16string name, url, country, province, city, homePage, programme;
    bool addToFavourites = false;
};

struct RadioDlgMessage {
    std::u16string text;
    uint32_t colour = kRadioDlgErrorColour;
    int focusId = 0;  // the box that takes the focus; 0 leaves it
};

class RadioDlgForm {
public:
    static constexpr size_t kMaxFieldLength = 255;
    static constexpr size_t kMaxNameLength = 30;

    // Add mode: title "添加电台", no station.
    explicit RadioDlgForm(std::vector<std::u16string> duplicates);
    // With a station its own name leaves the duplicate list (first exact match), so it may keep it.
    RadioDlgForm(std::u16string title, const CRadio* station, std::vector<std::u16string> duplicates,
                 bool readOnly, bool hideFavourite);

    const std::u16string& Title() const { return m_title; }
    bool ReadOnly() const { return m_readOnly; }
    bool HideFavourite() const { return m_hideFavourite; }
    // The boxes' texts at the start (the station's fields, or empty).
    const RadioFields& Initial() const { return m_initial; }

    // The message shown when the name box loses the focus (green when the name is usable).
    RadioDlgMessage CheckName(std::u16string_view name) const;
    // OK: nothing when the fields are taken into Result() (always in read-only mode), else the
    // first failure in red with the box to focus.
    std::optional<RadioDlgMessage> Accept(const RadioFields& typed);
    const RadioFields& Result() const { return m_result; }

    // A field as the dialog reads it: at most 255 characters, never half a surrogate pair.
    static std::u16string Clip(std::u16string_view text);
    // Length in characters (a surrogate pair is one).
    static size_t Characters(std::u16string_view text);
    // True for an address with a scheme the player opens and a host ("http://host/...").
    static bool LooksLikeStreamUrl(std::u16string_view url);

private:
    bool IsDuplicate(std::u16string_view name) const;

    std::u16string m_title;
    std::vector<std::u16string> m_duplicates;
    bool m_readOnly = false;
    bool m_hideFavourite = false;
    RadioFields m_initial;
    RadioFields m_result;
};
