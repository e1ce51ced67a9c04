// The open station directory as a catalogue source: maps its working stations onto the four
// catalogue roots, writes them as a resource package folder and imports that through the
// catalogue's own package import, so trees, search, favourites and plans work unchanged.
//   "推荐电台": the kRecommended most listened stations;
//   "网络电台": stations without a country, ordered by genre (first known genre tag), then listeners;
//   "地域电台": one group per country (Chinese name from iso-codes), stations ordered by state;
//   "主题电台": one group per known theme or genre tag (Chinese names), other tags under "其他".
// Threading: Update and Import run on the UI thread (or the headless main thread): the import
// writes through the catalogue's write queue. WritePackage and the mapping are free of shared state.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/RadioBrowserClient.h"

class IsoCountryNames;

struct RadioBrowserCounts {
    size_t stations = 0;    // distinct stations written
    size_t locations = 0;   // location lines (the two fixed roots and the countries)
    size_t categories = 0;  // theme groups
};

class RadioBrowserCatalogue {
public:
    static constexpr size_t kRecommended = 300;

    // The Chinese group name of a tag ("jazz" -> "爵士"); empty for a tag without one.
    static std::string ThemeName(const std::string& tag);
    // True for a music genre tag (these order the network root).
    static bool IsGenre(const std::string& tag);

    // Writes channel.txt, location.txt, category_map.txt and category.txt into `folder`: working
    // stations only, each stream address once (the most listened one kept), addresses the catalogue
    // refuses left out. False when a file cannot be written.
    static bool WritePackage(const std::vector<RadioBrowserStation>& stations, const IsoCountryNames& names,
                             std::u16string_view folder, RadioBrowserCounts* counts);

    // Writes the package into a private temporary folder and imports it in one transaction; the
    // folder is removed. False, with *error set and the old catalogue unchanged, on any failure.
    static bool Import(const std::vector<RadioBrowserStation>& stations, RadioBrowserCounts* counts,
                       std::string* error);
    // Fetches every working station (FetchStationsFromAny) and imports them; false, with *error
    // set and the catalogue unchanged, when the fetch or the import fails or is cancelled.
    static bool Update(RadioBrowserClient& client, RadioBrowserCounts* counts, std::string* error,
                       const std::function<void(size_t)>& progress = {});
};
