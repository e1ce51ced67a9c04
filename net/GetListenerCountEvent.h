// The reply of one listener-count request: its text goes to the listener-count worker for
// parsing. Deletes itself after either handler.
// Threading: made and called on the user-interface thread.
#pragma once

#include "net/LiveTaskEvent.h"

class GetListenerCountEvent final : public LiveTaskEvent<GetListenerCountEvent> {
public:
    explicit GetListenerCountEvent(int groupId);
    void OnTaskSucceeded(HttpTask* task) override;
    void OnTaskFailed(HttpTask* task) override;
    int groupId() const { return groupId_; }

private:
    const int groupId_;
};
