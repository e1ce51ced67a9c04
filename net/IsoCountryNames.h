// Chinese country names from the iso-codes package: the English names of
// /usr/share/iso-codes/json/iso_3166-1.json translated by the zh_CN message catalogue.
// Threading: no shared state; an instance belongs to the thread that made it.
#pragma once

#include <string>
#include <unordered_map>

class IsoCountryNames {
public:
    // Loads both files (other places for tests); false when the code list cannot be read. A missing
    // catalogue leaves the English names.
    bool Load(const std::string& codesJson = "/usr/share/iso-codes/json/iso_3166-1.json",
              const std::string& zhCatalogue = "/usr/share/locale/zh_CN/LC_MESSAGES/iso_3166-1.mo");
    // The Chinese (else English) name of an alpha-2 code, UTF-8; empty when the code is unknown.
    std::string Name(const std::string& alpha2) const;

private:
    std::unordered_map<std::string, std::string> names_;
};
