// The base of the task events that delete themselves after their handler: each one is listed
// while its request is on its way, so that tear-down can withdraw the requests from the HTTP
// client and free their events (DestroyAll), one list per event class.
// Threading: user-interface thread only (events are made, called and destroyed there).
#pragma once

#include <set>

#include "net/HttpClient.h"
#include "net/IHttpTaskEvent.h"

template <class Derived>
class LiveTaskEvent : public IHttpTaskEvent {
public:
    // Tear-down: withdraws every request of this class still on its way and deletes its event.
    static void DestroyAll() {
        while (!Live().empty()) {
            LiveTaskEvent* event = *Live().begin();
            if (HttpClient* client = HttpClient::Current()) client->RemoveTaskEvent(event);
            delete event;
        }
    }
    // Events of this class whose request is on its way.
    static size_t LiveCount() { return Live().size(); }

protected:
    LiveTaskEvent() { Live().insert(this); }
    ~LiveTaskEvent() override { Live().erase(this); }

private:
    static std::set<LiveTaskEvent*>& Live() {
        static std::set<LiveTaskEvent*> live;
        return live;
    }
};
