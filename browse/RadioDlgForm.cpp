// Checks of the radio dialog's fields and the results it hands to its caller.
// Runs on the user-interface thread.
#include "browse/RadioDlgForm.h"

#include <algorithm>

#include "storage/Radio.h"

namespace {

// True when text holds any of the given characters; an empty set never matches.
bool HasAnyOf(std::u16string_view text, std::u16string_view chars) {
    return text.find_first_of(chars) != std::u16string_view::npos;
}

// Only U+0020 counts as a space, and an empty text does not count as only spaces, so callers test
// for emptiness separately.
bool OnlySpaces(std::u16string_view text) {
    return !text.empty() && text.find_first_not_of(u' ') == std::u16string_view::npos;
}

}  // namespace

RadioDlgForm::RadioDlgForm(std::vector<std::u16string> duplicates)
    : m_title(u"添加电台"), m_duplicates(std::move(duplicates)) {}

// With a station, m_result starts as a copy of its fields, so a read-only Accept leaves the
// station's own fields in Result(); the favourites flag stays false.
RadioDlgForm::RadioDlgForm(std::u16string title, const CRadio* station, std::vector<std::u16string> duplicates,
                           bool readOnly, bool hideFavourite)
    : m_title(std::move(title)), m_duplicates(std::move(duplicates)), m_readOnly(readOnly),
      m_hideFavourite(hideFavourite) {
    if (!station) return;
    const std::u16string own = station->GetName();
    if (auto it = std::find(m_duplicates.begin(), m_duplicates.end(), own); it != m_duplicates.end()) {
        m_duplicates.erase(it);
    }
    m_initial.name = own;
    m_initial.country = std::u16string(station->country.str());
    m_initial.province = station->province;
    m_initial.city = std::u16string(station->city.str());
    m_initial.url = station->GetUrl();
    m_initial.homePage = std::u16string(station->webUrl.str());
    m_initial.programme = std::u16string(station->playbill.str());
    m_result = m_initial;
}

size_t RadioDlgForm::Characters(std::u16string_view text) {
    size_t n = 0;
    // Counts every code unit outside the low-surrogate range 0xDC00 to 0xDFFF, so a pair counts
    // once: "a😀" is 3 units and 2 characters.
    for (char16_t c : text) n += (c < 0xDC00 || c > 0xDFFF);
    return n;
}

// Text over 255 units is cut to 255; when the first dropped unit, index 255, is a low surrogate,
// its high surrogate at 254 goes too and 254 units remain.
std::u16string RadioDlgForm::Clip(std::u16string_view text) {
    if (text.size() <= kMaxFieldLength) return std::u16string(text);
    size_t end = kMaxFieldLength;
    if (text[end] >= 0xDC00 && text[end] <= 0xDFFF) --end;
    return std::u16string(text.substr(0, end));
}

bool RadioDlgForm::LooksLikeStreamUrl(std::u16string_view url) {
    static constexpr std::u16string_view kSchemes[] = {u"http://", u"https://", u"mms://", u"mmsh://",
                                                       u"mmst://", u"rtsp://", u"rtmp://"};
    for (std::u16string_view scheme : kSchemes) {
        if (url.size() <= scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i) {
            char16_t c = url[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            same = c == scheme[i];
        }
        if (!same) continue;
        const std::u16string_view rest = url.substr(scheme.size());
        const size_t hostEnd = rest.find_first_of(u"/?#");
        const std::u16string_view host = rest.substr(0, hostEnd);
        return !host.empty() && !HasAnyOf(url, u" \t\r\n") && host.front() != u':';
    }
    return false;
}

bool RadioDlgForm::IsDuplicate(std::u16string_view name) const {
    return std::find(m_duplicates.begin(), m_duplicates.end(), name) != m_duplicates.end();
}

// Checks run in this order and the first failure wins; only the length failure names the name box.
// Duplicates match exactly, case included.
RadioDlgMessage RadioDlgForm::CheckName(std::u16string_view name) const {
    if (name.empty()) return {u"电台名不能为空!", kRadioDlgErrorColour, 0};
    if (Characters(name) > kMaxNameLength) return {u"电台名不能超过30个字符!", kRadioDlgErrorColour, IDC_RADIO_NAME};
    if (IsDuplicate(name)) return {u"当前电台名不可用", kRadioDlgErrorColour, 0};
    if (HasAnyOf(name, u",'|")) return {u"文件名不能包含以下字符之一： ,'|", kRadioDlgErrorColour, 0};
    if (OnlySpaces(name)) return {u"电台名不能为空!", kRadioDlgErrorColour, 0};
    return {u"当前电台名可用", kRadioDlgOkColour, 0};
}

// Read-only mode accepts at once and leaves Result() as it started.
std::optional<RadioDlgMessage> RadioDlgForm::Accept(const RadioFields& typed) {
    if (m_readOnly) return std::nullopt;
    // Every field is clipped first, so the checks and Result() see the clipped text.
    const RadioFields f{Clip(typed.name),    Clip(typed.url),      Clip(typed.country),  Clip(typed.province),
                        Clip(typed.city),    Clip(typed.homePage), Clip(typed.programme), typed.addToFavourites};
    auto fail = [](std::u16string text, int focus) {
        return std::optional<RadioDlgMessage>(RadioDlgMessage{std::move(text), kRadioDlgErrorColour, focus});
    };
    if (f.name.empty()) return fail(u"电台名不能为空!", IDC_RADIO_NAME);
    if (Characters(f.name) > kMaxNameLength) return fail(u"电台名不能超过30个字符!", IDC_RADIO_NAME);
    if (IsDuplicate(f.name)) return fail(u"当前电台名不可用", 0);
    // The address is tested for emptiness before the name's forbidden characters, so an empty
    // address is reported first.
    if (f.url.empty()) return fail(u"链接不能为空!", IDC_RADIO_URL);
    if (HasAnyOf(f.name, u",'|")) return fail(u"文件名不能包含以下字符之一： ,'|", IDC_RADIO_NAME);
    if (OnlySpaces(f.name)) return fail(u"电台名不能为空!", IDC_RADIO_NAME);
    if (HasAnyOf(f.url, u"|,'")) return fail(u"链接不能包含以下字符之一： |,'", IDC_RADIO_URL);
    if (OnlySpaces(f.url)) return fail(u"链接不能为空!", IDC_RADIO_URL);
    if (!LooksLikeStreamUrl(f.url)) return fail(u"链接不是有效的播放地址，例如: http://example.com/live.mp3", IDC_RADIO_URL);
    // The optional fields may be empty and are checked only for forbidden characters; the entries
    // refer to members of f, which lives through the loop.
    const struct {
        const std::u16string& text;
        const char16_t* message;
        int id;
    } optional[] = {
        {f.country, u"国家名称不能包含以下字符之一： |,'", IDC_RADIO_COUNTRY},
        {f.province, u"省份名称不能包含以下字符之一： |,'", IDC_RADIO_PROVINCE},
        {f.city, u"城市名称不能包含以下字符之一： |,'", IDC_RADIO_CITY},
        {f.homePage, u"主页链接不能包含以下字符之一： |,'", IDC_RADIO_HOMEPAGE},
        {f.programme, u"节目单链接不能包含以下字符之一： |,'", IDC_RADIO_PROGRAMME},
    };
    for (const auto& o : optional) {
        if (HasAnyOf(o.text, u"|,'")) return fail(o.message, o.id);
    }
    // Only a full pass stores the fields; with the check hidden the favourites flag is always
    // false.
    m_result = f;
    if (m_hideFavourite) m_result.addToFavourites = false;
    return std::nullopt;
}
