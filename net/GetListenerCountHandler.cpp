// Listener-count replies: the worker thread that parses queued reply texts and hands the
// results to the receiver. Enqueue/Start/Stop run on the user-interface thread, parsing and the
// receiver's call on the worker.
#include "net/GetListenerCountHandler.h"

#include <json/json.h>

#include <cmath>

#include "platform/Trace.h"

namespace {

constexpr std::string_view kSource = "get_listener_count_handler";
// DestroyInstance resets this pointer, and the destructor's Stop joins the worker before the
// object is freed.
std::unique_ptr<GetListenerCountHandler> g_handler;

void Diagnostic(std::string_view expression) {
    Trace(kSource, std::string("assertion failed: ") + std::string(expression));
}

// An integer written as one (JsonCpp's isInt also takes a real such as 7.0) in the 32-bit range.
bool IsInteger32(const Json::Value& v) {
    return (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt();
}

// "channel_key": an integer; any other number or type is no key.
bool ReadKey(const Json::Value& v, int32_t* out) {
    // Reals such as 7.0 are refused here, unlike in ReadCount.
    if (!IsInteger32(v)) return false;
    *out = v.asInt();
    return true;
}

// "listener_count": an integer, or a real number cut toward zero.
bool ReadCount(const Json::Value& v, int32_t* out) {
    if (IsInteger32(v)) {
        *out = v.asInt();
        return true;
    }
    // From here only a real can still qualify; strings, booleans and integers outside the 32-bit
    // range fail.
    if (v.type() != Json::realValue) return false;
    // The fraction is cut toward zero: 12.9 becomes 12 and -3.7 becomes -3.
    const double d = std::trunc(v.asDouble());
    // The range test is negated so that NaN is refused as well, since both comparisons are false
    // for it; infinities fall outside the range.
    if (!(d >= INT32_MIN && d <= INT32_MAX)) return false;
    *out = static_cast<int32_t>(d);
    return true;
}

}  // namespace

GetListenerCountHandler& GetListenerCountHandler::Instance() {
    if (!g_handler) g_handler.reset(new GetListenerCountHandler());
    return *g_handler;
}

void GetListenerCountHandler::DestroyInstance() {
    g_handler.reset();
}

GetListenerCountHandler::~GetListenerCountHandler() {
    Stop();
}

void GetListenerCountHandler::SetReceiver(IUpdateRadioListenerCount* receiver) {
    CriticalSectionLock lock(lock_);
    receiver_ = receiver;
}

void GetListenerCountHandler::Start() {
    // Assigning a new thread over a joinable std::thread would terminate the program; Stop clears
    // the thread and both events, so Start can run again afterwards.
    if (events_[EXIT_THREAD] || events_[TASK_HANDLE] || handle_thread_.joinable()) {
        Diagnostic("!events_[EXIT_THREAD] && !events_[TASK_HANDLE] && !handle_thread_");
        return;
    }
    events_[EXIT_THREAD] = std::make_unique<Event>(false, false);
    events_[TASK_HANDLE] = std::make_unique<Event>(false, false);
    handle_thread_ = std::thread(&GetListenerCountHandler::WorkerMain, this);
}

void GetListenerCountHandler::Enqueue(int groupId, std::string text) {
    auto task = std::make_shared<TagTaskType>();
    task->groupId = groupId;
    task->text = std::move(text);
    {
        CriticalSectionLock lock(lock_);
        queue_.push_back(std::move(task));
    }
    // Before Start the event is null, so the text waits in the queue without a signal.
    if (events_[TASK_HANDLE]) events_[TASK_HANDLE]->Set();
}

void GetListenerCountHandler::Stop() {
    {
        CriticalSectionLock lock(lock_);
        // Texts still queued are dropped instead of being parsed during shutdown.
        queue_.clear();
    }
    if (events_[EXIT_THREAD]) events_[EXIT_THREAD]->Set();
    if (handle_thread_.joinable()) handle_thread_.join();
    events_[EXIT_THREAD].reset();
    // The events are reset only after the join, so the worker never waits on a destroyed event.
    events_[TASK_HANDLE].reset();
}

void GetListenerCountHandler::WorkerMain() {
    for (;;) {
        const uint32_t which =
            WaitForAnyEvent({events_[EXIT_THREAD].get(), events_[TASK_HANDLE].get()}, kInfinite);
        if (which == EXIT_THREAD) return;
        if (which != TASK_HANDLE) {
            Diagnostic("false && L\"call WaitForMultipleObjects() error\"");
            continue;
        }
        // One signal can stand for several Enqueue calls, so the whole queue is drained before
        // waiting again.
        for (;;) {
            std::shared_ptr<TagTaskType> task;
            {
                CriticalSectionLock lock(lock_);
                if (queue_.empty()) break;
                task = queue_.front();
                // The lock is released before parsing, so Enqueue is not held up by JSON work.
                queue_.erase(queue_.begin());
            }
            ListenerCountResults results;
            // A reply that fails to parse, or that yields no entries, reaches no receiver.
            if (!Parse(task->text, &results) || results.empty()) continue;
            IUpdateRadioListenerCount* receiver = nullptr;
            {
                CriticalSectionLock lock(lock_);
                // The receiver is read again for each task, so SetReceiver(nullptr) takes effect
                // from the next reply on; the call itself runs outside the lock.
                receiver = receiver_;
            }
            if (receiver) receiver->OnListenerCounts(task->groupId, results);
        }
    }
}

bool GetListenerCountHandler::Parse(const std::string& text, ListenerCountResults* results) {
    results->clear();
    Json::Value root;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) {
        Diagnostic("false && L\"Json::Reader().parse error\"");
        return false;
    }
    // A root that is not an object, or that lacks the list, gives a null list; iterating null
    // yields nothing, so Parse succeeds with empty results.
    const Json::Value& list = root.isObject() ? root["program_info_list"] : Json::Value::nullSingleton();
    if (!list.isNull() && !list.isArray()) {
        Diagnostic("false && L\"root is not array\"");
        return false;
    }
    // Example: [{"channel_key":5,"listener_count":12.9}] gives one result holding count 12 and key
    // 5.
    for (const Json::Value& element : list) {
        // A single non-object element rejects the whole reply, including entries already
        // collected.
        if (!element.isObject()) {
            results->clear();
            return false;
        }
        int32_t key = 0;
        int32_t count = 0;
        // An entry with an unusable key or count, or with -1 in either, is skipped while the rest
        // are kept.
        if (!ReadKey(element["channel_key"], &key) || !ReadCount(element["listener_count"], &count)) continue;
        if (key == -1 || count == -1) continue;
        results->push_back({count, key});
    }
    return true;
}
