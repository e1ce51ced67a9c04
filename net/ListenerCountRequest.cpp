// Listener-count requests: which catalogue group asks with which type and key, the request
// address, and the station address of a channel. User-interface thread only.
#include "net/ListenerCountRequest.h"

#include "net/GetListenerCountEvent.h"
#include "net/HttpClient.h"
#include "net/HttpTask.h"
#include "platform/Text.h"
#include "storage/Config.h"
#include "storage/RadioManagement.h"
#include "storage/TreeNode.h"

namespace {
constexpr char16_t kRecommendedRoot[] = u"推荐电台";
constexpr char16_t kNetworkRoot[] = u"网络电台";
constexpr char16_t kRegionRoot[] = u"地域电台";
constexpr char16_t kThemeRoot[] = u"主题电台";
}  // namespace

// Only group nodes qualify. Roots are recognised by name when they have no parent; region and
// theme groups are recognised by the name of a parent that is itself a root.
bool ListenerCountRequest::ForNode(const TreeNode* node, Kind* kind) {
    if (!node || node->GetType() != TYPE_GROUP) return false;
    const TreeNode* parent = node->GetParent();
    const std::u16string name = node->GetName();
    if (!parent && name == kRecommendedRoot) {
        *kind = {CRadioManagement::kRecommendedRootId, 1, CRadioManagement::kRecommendedLocation};
    } else if (!parent && name == kNetworkRoot) {
        *kind = {CRadioManagement::kNetworkRootId, 1, CRadioManagement::kNetworkLocation};
    } else if (parent && !parent->GetParent() && parent->GetName() == kRegionRoot) {
        *kind = {node->id, 1, node->id - CRadioManagement::kRegionBase};
    } else if (parent && !parent->GetParent() && parent->GetName() == kThemeRoot) {
        *kind = {node->id, 2, node->id - CRadioManagement::kThemeBase};
    } else {
        // Deeper groups and any other root give false and leave *kind untouched.
        return false;
    }
    return true;
}

std::u16string ListenerCountRequest::Url(int type, int typeKey) {
    // For type 2 and key 5 the path is the API host followed by
    // "/program_info_list/type/2/type_key/5".
    return CConfig::Instance().GetApiServerHost() + u"/program_info_list/" + u"type/" + IntToText(type) +
           u"/type_key/" + IntToText(typeKey);
}

bool ListenerCountRequest::Request(int groupId, int type, int typeKey) {
    auto* task = new HttpTask(Url(type, typeKey));
    auto* event = new GetListenerCountEvent(groupId);
    // The task and the event are deleted here only when the client refuses them; after a success
    // this function keeps no pointer to either.
    if (HttpClient::GetInstance()->AddTask(task, event)) return true;
    delete task;
    delete event;
    return false;
}

std::u16string ListenerCountRequest::ChannelUrl(int channelKey) {
    // Channel 17 gives the stream host followed by "/channel2/17/24".
    return CConfig::Instance().GetStreamPlayHost() + u"/channel2/" + IntToText(channelKey) + u"/24";
}
