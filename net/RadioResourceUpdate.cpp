// The resource package update on the user-interface thread: the version query or the direct
// conditional request, the download into a private work folder, and the import at 5038.
#include "net/RadioResourceUpdate.h"

#include "net/GetAllRadioResourceEvent.h"
#include "net/GetRadioResourceVersionEvent.h"
#include "net/HttpClient.h"
#include "net/HttpTask.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "platform/Version.h"
#include "storage/Config.h"
#include "storage/RadioManagement.h"

namespace {

constexpr size_t kMaxPathUnits = 259;
// The hash is cut to this many bytes before it is converted, so a long hash alone cannot make the
// file name longer than kMaxPathUnits allows.
constexpr size_t kMaxHashUnits = 128;
// ImportDownloadedPackage requires each of these names, as a regular file, in the unpacked folder
// before it touches the catalogue.
constexpr const char16_t* kPackageFiles[] = {u"channel.txt", u"location.txt", u"category_map.txt",
                                             u"category.txt"};

// On refusal only the task is deleted here; the event stays with the caller, who frees it or keeps
// it depending on who owns it.
bool AddOrDelete(HttpTask* task, IHttpTaskEvent* event) {
    if (HttpClient::GetInstance()->AddTask(task, event)) return true;
    delete task;
    return false;
}

}  // namespace

std::u16string RadioResourceUpdate::VersionQueryUrl() {
    const CConfig& config = CConfig::Instance();
    std::u16string url = config.GetMagpieUrl();
    // An address that already carries a query, such as one ending in "?x=1", continues with
    // "&appVer=" instead of a second "?".
    url += url.find(u'?') == std::u16string::npos ? u'?' : u'&';
    url += u"appVer=" + ProgramVersion();
    url += u"&platform=1001&encrypt=1";
    url += u"&pId=" + IntToText(config.RadioMagpieID);
    url += u"&getFull=1";
    url += u"&packageVer=0";
    return url;
}

bool RadioResourceUpdate::Request(IGetRadioResourceVersion* receiver) {
    CConfig& config = CConfig::Instance();
    if (config.RadioUseMagpie) {
        auto* task = new HttpTask(VersionQueryUrl());
        task->m_headers[u"User-Agent"] = kUserAgent;
        auto* event = new GetRadioResourceVersionEvent(receiver);
        if (AddOrDelete(task, event)) return true;
        delete event;
        return false;
    }
    // Direct path: the response body goes to a zip in a fresh work folder, and the package path is
    // cleared because no Package_ file belongs to this request.
    GetAllRadioResourceEvent& event = GetAllRadioResourceEvent::Instance();
    const std::u16string work = event.Handler().NewWorkFolder();
    if (work.empty()) return false;
    const std::u16string zip = GetAllRadioResourceHandler::ZipIn(work);
    event.Handler().SetPackagePath(u"");
    auto* task = new HttpTask(config.GetApiServerHost() + u"/resource2/IOS", zip);
    // The stored entity tag makes the request conditional, so the server can answer that nothing
    // changed.
    if (!config.etag.empty()) task->m_headers[u"If-None-Match"] = config.etag;
    if (!config.session_key.empty()) task->m_headers[u"X-Session-Key"] = config.session_key;
    task->m_headers[u"Referer"] = kCatalogueSite;
    task->m_headers[u"User-Agent"] = kUserAgent;
    // When the client refuses the task, the work folder just made is removed again, so no empty
    // folder is left.
    if (AddOrDelete(task, &event)) return true;
    event.Handler().RemoveWorkFolder();
    return false;
}

std::u16string RadioResourceUpdate::PackageFilePath(const RadioResourceVersionInfo& info,
                                                    std::u16string_view folder) {
    // Each character outside 0-9, a-z, A-Z, '-', '_' and '.' becomes '_'; for example "ab/c:d"
    // becomes "ab_c_d".
    std::u16string hash = Utf8ToUtf16(info.hash.substr(0, kMaxHashUnits));
    for (char16_t& c : hash) {
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           c == u'-' || c == u'_' || c == u'.';
        if (!plain) c = u'_';
    }
    if (folder.empty()) return {};
    const std::u16string path = JoinPath(folder, Format(u"Package_%s_%s%s", hash, Utf8ToUtf16(info.version), u".bin"));
    // An over-long path gives an empty result rather than a shortened one, and
    // StartPackageDownload treats that as failure.
    return path.size() > kMaxPathUnits ? std::u16string() : path;
}

bool RadioResourceUpdate::StartPackageDownload(const RadioResourceVersionInfo& info) {
    GetAllRadioResourceEvent& event = GetAllRadioResourceEvent::Instance();
    // If NewWorkFolder gives an empty folder, the path is empty, and the folder state is reset
    // before returning false.
    const std::u16string path = PackageFilePath(info, event.Handler().NewWorkFolder());
    if (path.empty()) {
        event.Handler().RemoveWorkFolder();
        return false;
    }
    event.Handler().SetPackagePath(path);
    auto* task = new HttpTask(Utf8ToUtf16(info.url), path);
    task->m_headers[u"User-Agent"] = kUserAgent;
    if (AddOrDelete(task, &event)) return true;
    event.Handler().RemoveWorkFolder();
    return false;
}

bool RadioResourceUpdate::ImportDownloadedPackage(CRadioManagement& store,
                                                  const std::function<void()>& refresh) {
    GetAllRadioResourceEvent& event = GetAllRadioResourceEvent::Instance();
    GetAllRadioResourceHandler& handler = event.Handler();
    // Join waits for the handler before the work folder and its contents are read.
    handler.Join();
    const std::u16string work = handler.WorkFolder();
    const std::u16string folder = work.empty() ? std::u16string() : GetAllRadioResourceHandler::UnpackedIn(work);
    bool complete = !folder.empty();
    // complete stays true only when every file in kPackageFiles exists as a regular file in the
    // folder.
    for (const char16_t* name : kPackageFiles) complete = complete && IsRegularFile(JoinPath(folder, name));
    bool imported = false;
    if (!complete) {
        LX_TRACE("the unpacked package lacks one of its files; the catalogue stays as it was");
    } else if (!store.ImportPackageFolder(folder)) {
        LX_TRACE("the downloaded package could not be written; the next start tries again");
    } else {
        imported = true;
    }
    // The download, the zip and the unpacked folder go in every case.
    handler.RemoveWorkFolder();
    if (!imported) {
        // On failure the pending tag is dropped and the config keeps its old version and tag, so
        // the next start requests the package again.
        event.ClearPendingEtag();
        return false;
    }
    if (refresh) refresh();
    CConfig& config = CConfig::Instance();
    // The version and tag are taken only after a successful import and refresh, and Save writes
    // both together.
    config.Version = config.newestPackageVersion;
    if (event.HasPendingEtag()) config.etag = event.PendingEtag();
    event.ClearPendingEtag();
    config.Save();
    return true;
}
