// The application object and the pump that lets our message loop drive Qt's event dispatcher.
#include "platform/gui/GuiApplication.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <vector>

#include "platform/Message.h"
#include "platform/gui/SafeDelete.h"
#include "platform/Trace.h"

namespace {
constexpr uint32_t kInfiniteWait = 0xFFFFFFFF;

// Runs one batch of Qt events per Wait, blocking in Qt's dispatcher until an event, a Wake
// (from any thread) or the time-out; our loop calls Wait again until its own work is there.
class QtThreadPump final : public IThreadPump {
public:
    QtThreadPump() : dispatcher_(QAbstractEventDispatcher::instance(QThread::currentThread())) {}

    void Wait(uint32_t timeout_ms) override {
        if (!dispatcher_) return;
        FreeIdleWidgets();
        if (woken_.exchange(false) || timeout_ms == 0) {
            dispatcher_->processEvents(QEventLoop::AllEvents);
            FreeIdleWidgets();
            return;
        }
        QTimer timer;
        if (timeout_ms != kInfiniteWait) {
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            timer.start(static_cast<int>(std::min<uint32_t>(timeout_ms, 0x7FFFFFFF)));
        }
        dispatcher_->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        woken_.store(false);
        FreeIdleWidgets();
    }

    void Wake() override {
        woken_.store(true);
        dispatcher_->wakeUp();
    }

private:
    QAbstractEventDispatcher* const dispatcher_;
    std::atomic<bool> woken_{false};
};
}  // namespace

void SelectDisplayBackend() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if ((platform && *platform) || !(display && *display)) return;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// The resource initialiser is declared at global scope (it cannot be inside a namespace).
static void InitAppIconResource() { Q_INIT_RESOURCE(AppIcon); }

namespace {
// The application icon (resource 128 of the design) for every window, dialog and the tray,
// unless start-up gave the application one of its own.
void SetApplicationIcon() {
    if (!QApplication::windowIcon().isNull()) return;
    static const bool loaded = (InitAppIconResource(), true);
    (void)loaded;
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QString(":/loxanradio/icon-%1.png").arg(size), QSize(size, size));
    }
    QApplication::setWindowIcon(QIcon::fromTheme("loxanradio", icon));
}
}  // namespace

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) {
        LX_ASSERT(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    } else {
        SelectDisplayBackend();
        static int argc = 1;
        static char name[] = "loxanradio";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    SetApplicationIcon();
}

void InstallQtPump() {
    EnsureGuiApplication();
    static thread_local QtThreadPump pump;
    SetThreadPump(&pump);
}

// ---------------------------------------------------------------------------------------------
// Widgets waiting to be freed (SafeDelete.h)

namespace {
struct Doomed {
    QPointer<QObject> object;
    std::function<bool()> busy;
};
thread_local std::vector<Doomed> t_doomed;
}  // namespace

void DeleteWhenIdle(QObject* object, std::function<bool()> busy) { t_doomed.push_back({object, std::move(busy)}); }

void FreeIdleWidgets() {
    if (t_doomed.empty()) return;
    std::vector<Doomed> doomed;
    doomed.swap(t_doomed);
    for (Doomed& d : doomed) {
        if (d.object.isNull()) continue;
        if (d.busy()) {
            t_doomed.push_back(std::move(d));
        } else {
            delete d.object.data();
        }
    }
}
