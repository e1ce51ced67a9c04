// The listener-count reply's event: hands the reply text to the listener-count worker and
// deletes itself. Runs on the user-interface thread (inside the HTTP client's delivery).
#include "net/GetListenerCountEvent.h"

#include "net/GetListenerCountHandler.h"
#include "net/HttpClient.h"
#include "net/HttpTask.h"

GetListenerCountEvent::GetListenerCountEvent(int groupId) : groupId_(groupId) {}
void GetListenerCountEvent::OnTaskSucceeded(HttpTask* task) {
    GetListenerCountHandler::Instance().Enqueue(groupId_, task->GetResultString());
    delete this;
}

void GetListenerCountEvent::OnTaskFailed(HttpTask*) {
    delete this;
}
