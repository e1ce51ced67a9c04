// Station operations shared by the catalogue and favourites tabs. Runs on the user-interface thread.
#include "browse/StationActions.h"

#include <unordered_map>

#include "browse/BrowseUi.h"
#include "browse/RadioDlgForm.h"
#include "browse/RadioTreeRows.h"
#include "net/ListenerCountRequest.h"
#include "storage/Radio.h"

// The caller owns the result. The listener and other numeric fields start at zero, and Speed is
// set to -2.
CRadio* NewStationFromFields(const RadioFields& f) {
    auto* station = new CRadio(f.name, f.url, f.homePage, u"", f.programme, f.country, f.province, f.city, u"", u"",
                               0, 0, 0);
    station->Speed = -2;
    return station;
}

// Only these fields are written; the name goes through SetName rather than direct assignment.
void ApplyFields(CRadio& station, const RadioFields& f) {
    station.SetName(f.name);
    station.radioUrl = f.url;
    station.country = f.country;
    station.province = f.province;
    station.city = f.city;
    station.webUrl = f.homePage;
    station.playbill = f.programme;
}

void OpenStationPage(IBrowseUi& ui, const CRadio& station) {
    // A non-empty programme address wins over the home page.
    std::u16string url = station.playbill.str().empty() ? station.webUrl.str() : station.playbill.str();
    if (url.empty()) {
        ui.MessageBox(u"暂无相关记录", u"提示", false);
        return;
    }
    const size_t colon = url.find(u"://");
    if (colon == std::u16string::npos) {
        url = u"http://" + url;
    } else {
        std::u16string scheme = url.substr(0, colon);
        for (char16_t& c : scheme) {
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (scheme != u"http" && scheme != u"https") {
            ui.MessageBox(u"无法打开该地址: " + url, u"提示", false);
            return;
        }
    }
    // A failed OpenUrl shows the same message as a refused scheme.
    if (!ui.OpenUrl(url)) ui.MessageBox(u"无法打开该地址: " + url, u"提示", false);
}

void ApplyChannelCounts(RowTree& tree, TreeNode* group, const ListenerCountResults& results, TreeNode* stopAt) {
    if (!group) return;
    std::unordered_map<std::u16string, CRadio*> byUrl;
    for (TreeNode* c = group->GetFirstChild(); c; c = c->GetNext()) {
        // emplace keeps the first station for a given stream address, so a later child with the
        // same address never gets a count.
        if (c->GetType() == TYPE_RADIO) byUrl.emplace(c->GetUrl(), static_cast<CRadio*>(c));
    }
    if (byUrl.empty()) return;
    for (const ListenerCountResult& r : results) {
        auto it = byUrl.find(ListenerCountRequest::ChannelUrl(r.channelKey));
        if (it == byUrl.end()) continue;
        CRadio* station = it->second;
        // Negative counts become 0. For example, old 12 and new 5 give a delta of -7, which is
        // added to the ancestors. The row text is rewritten even when the delta is 0, but the
        // totals are only touched when it is not.
        const uint32_t count = r.count < 0 ? 0 : static_cast<uint32_t>(r.count);
        const int64_t delta = static_cast<int64_t>(count) - station->listenerCount;
        station->listenerCount = count;
        ShowCount(tree, station);
        if (delta != 0) AddToAncestorTotals(tree, station, delta, stopAt);
    }
}
