// The version query's reply: JSON parsing, the version number, and the hand-over of a newer
// package's record to the receiver. Runs on the user-interface thread.
#include "net/GetRadioResourceVersionEvent.h"

#include <json/json.h>

#include <memory>

#include "net/HttpClient.h"
#include "net/HttpTask.h"
#include "platform/Trace.h"
#include "storage/Config.h"

namespace {

// Any non-string member, including a missing one, reads as empty text.
std::string TextMember(const Json::Value& object, const char* name) {
    const Json::Value& v = object[name];
    return v.isString() ? v.asString() : std::string();
}

// A shared empty object stands for a missing member or a non-object parent; a present member of
// another type is returned as it is and then rejected by the caller's isObject check.
const Json::Value& ObjectMember(const Json::Value& object, const char* name) {
    static const Json::Value empty(Json::objectValue);
    if (!object.isObject()) return empty;
    const Json::Value& v = object[name];
    return v.isNull() ? empty : v;
}

}  // namespace

GetRadioResourceVersionEvent::GetRadioResourceVersionEvent(IGetRadioResourceVersion* receiver)
    : receiver_(receiver) {}

std::optional<RadioResourceVersionInfo> GetRadioResourceVersionEvent::ParseReply(std::string_view json) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(json.data(), json.data() + json.size(), &root, nullptr)) {
        Trace("get_radio_resource_version_handler",
              std::string_view("assertion failed: false && L\"Json::Reader().parse error\""));
        return std::nullopt;
    }
    if (!root.isObject()) return std::nullopt;
    const Json::Value& code = root["code"];
    // Only a whole-number code equal to zero is accepted; a missing code, a string or any other
    // value rejects the reply.
    if (!code.isIntegral() || code.isBool() || code.asLargestInt() != 0) return std::nullopt;
    const Json::Value& data = ObjectMember(root, "data");
    if (!data.isObject()) return std::nullopt;
    const Json::Value& info = ObjectMember(data, "info");
    if (!info.isObject()) return std::nullopt;
    RadioResourceVersionInfo out;
    out.version = TextMember(info, "version");
    out.hash = TextMember(info, "hash");
    out.encryptHash = TextMember(info, "encryptHash");
    out.url = TextMember(info, "url");
    return out;
}

std::optional<int32_t> GetRadioResourceVersionEvent::VersionNumber(std::string_view text) {
    // Packs "major.minor.patch" into one number: "1.2.3" gives 1*1048576 + 2*1024 + 3 = 1050627.
    int64_t parts[3];
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Rejects a fourth part, an empty part (as in "1..2" or a trailing dot) and any part over
        // nine digits, which keeps each part and the weighted sum within 64 bits.
        if (count == 3 || part.empty() || part.size() > 9) return std::nullopt;
        int64_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        parts[count++] = value;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (count != 3) return std::nullopt;
    const int64_t number = parts[0] * 1048576 + parts[1] * 1024 + parts[2];
    // Parts can pass the digit limit and still push the sum past 32 bits; such versions are
    // refused.
    if (number > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(number);
}

void GetRadioResourceVersionEvent::OnTaskSucceeded(HttpTask* task) {
    const std::optional<RadioResourceVersionInfo> info = ParseReply(task->GetResultString());
    if (info) {
        // An unreadable version becomes INT32_MIN, so it is not taken as newer than the stored
        // one.
        const int32_t number = VersionNumber(info->version).value_or(INT32_MIN);
        CConfig& config = CConfig::Instance();
        if (number > config.Version) {
            // The receiver gets the record before newestPackageVersion is updated.
            if (receiver_) receiver_->OnNewRadioResourceVersion(*info);
            config.newestPackageVersion = number;
        }
    }
    // The event serves one reply only; nothing may use it after either handler returns.
    delete this;
}

void GetRadioResourceVersionEvent::OnTaskFailed(HttpTask*) {
    delete this;
}
