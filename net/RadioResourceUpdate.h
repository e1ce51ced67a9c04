// The resource package update, once per start: the version query (or the direct conditional
// request), the package download, and the import once the package has been unpacked (5038).
// Threading: user-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "net/IGetRadioResourceVersion.h"

class CRadioManagement;

class RadioResourceUpdate {
public:
    // "Referer" of the direct request: the catalogue web site.
    static constexpr char16_t kCatalogueSite[] = u"http://radio.loxan.example/";
    static constexpr char16_t kUserAgent[] = u"LoxanRadio";

    // Starts the version query (RadioUseMagpie) with `receiver` told of a newer package, or the
    // direct request. False when the HTTP client refused the task.
    static bool Request(IGetRadioResourceVersion* receiver);
    // The version query address built from MagpieUrl, the program version and RadioMagpieID.
    static std::u16string VersionQueryUrl();
    // The download's file in `folder`: "Package_<hash>_<version>.bin" (characters of the hash
    // that do not belong in a file name become "_"). Empty for an empty folder or a path over
    // 259 units.
    static std::u16string PackageFilePath(const RadioResourceVersionInfo& info, std::u16string_view folder);
    // What the main window does for OnNewRadioResourceVersion: downloads the package to its file
    // in a new private work folder of the update.
    static bool StartPackageDownload(const RadioResourceVersionInfo& info);
    // Message 5038: replaces the catalogue by the unpacked folder, calls `refresh`, and takes the
    // pending version (and entity tag) as the installed one. The work folder (download, zip,
    // unpacked files) is removed in every case. False, with the catalogue and the installed
    // version untouched (so the next start tries again), when the folder lacks one of the
    // package's files or the database fails; nothing is thrown.
    static bool ImportDownloadedPackage(CRadioManagement& store, const std::function<void()>& refresh);
};
