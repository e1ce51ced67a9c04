/*
 * Runs the player process in one of two ways. A later copy finds the running window, asks it to
 * come forward and passes its file arguments through a named shared-memory block. The first copy
 * builds the windows, runs the message loop and then tears the shared services down. Main keeps
 * the single-instance object in scope until it returns and picks the path. Run sets the crash
 * handler, configuration path and database path before the main window loads them. Both copies use
 * the same hand-off text, block name and kMsgCommandLine message.
 */
#include "app/Application.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "app/ArgumentHandOff.h"
#include "app/MainDlg.h"
#include "app/SignalWatcher.h"
#include "app/TransperantDlg.h"
#include "app/WorkingSetTrimmer.h"
#include "platform/CrashHandler.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/SharedMemory.h"
#include "platform/SingleInstance.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "platform/Version.h"
#include "net/HttpClient.h"
#include "storage/ActionCounterStore.h"
#include "storage/Config.h"
#include "storage/DatabasePath.h"
#include "storage/SqlWriteQueue.h"

namespace {

// Name shared by every copy of the player; a copy that finds it already taken hands over instead
// of starting a window.
constexpr char16_t kSingleInstanceName[] = u"LoxanRadioSingleEven";
// The same numbers the main window handles, so a later copy's posts reach CMainDlg's own handlers.
constexpr UINT kMsgRestore = CMainDlg::kMsgRestore;
constexpr UINT kMsgCommandLine = CMainDlg::kMsgCommandLine;

// The process entry is a command-line front end too: what the user must know goes to stderr.
void TellUser(const std::string& text) { std::fprintf(stderr, "loxanradio: %s\n", text.c_str()); }

}  // namespace

Application::Application(std::vector<std::u16string> args, Gui gui) : args_(std::move(args)), gui_(std::move(gui)) {}

// Returns false only when no base folder for user data can be found. A data folder that cannot be
// created is reported, but start-up goes on. A database path set before this call is kept;
// otherwise it defaults to LXRadio.db in the data folder.
bool Application::PrepareUserData() {
    if (AppDataBase().empty()) {
        TellUser("cannot find a folder for the user's data: set APPDATA, XDG_DATA_HOME or HOME");
        return false;
    }
    const std::u16string folder = AppDataPath();
    if (!EnsureDirectory(folder)) {
        TellUser("cannot create the data folder " + Utf16ToUtf8(folder) + "; settings will not be kept");
    }
    if (DatabasePath().empty()) SetDatabasePath(AppDataPath(u"LXRadio.db"));
    return true;
}

int Application::Main() {
    // Kept in scope until Main returns, so it spans the whole run including teardown.
    const SingleInstance instance(kSingleInstanceName);
    if (instance.AlreadyExisted()) return HandOverToFirstInstance();
    // Without a base folder there is nowhere for settings or the database: PrepareUserData only
    // prints the reason here, and the exit code is 1.
    if (AppDataBase().empty()) {
        PrepareUserData();
        return 1;
    }
    // Installed before any window exists, so an early SIGTERM waits until the window can take it.
    SignalWatcher watcher;
    const WorkingSetTrimmer trimmer;
    // Teardown runs after Run has destroyed the windows and the loop; gui_.stop, when set, comes
    // last of all.
    const int code = Run(watcher);
    TearDown();
    if (gui_.stop) gui_.stop();
    // The loop's code says how the window closed (1 OK, 2 exit command); both are a normal end.
    return code < 0 ? 1 : 0;
}

// Always returns 0. The restore request is posted before anything else, so the running window
// comes forward even when there are no files to hand over.
int Application::HandOverToFirstInstance() {
    const HWND window = FindWindow(kMainWindowTitle);
    // The window is found by the title the main window sets; without a window to post to, the
    // arguments are dropped.
    if (!window) {
        LX_TRACE("a copy holds the single-instance lock but shows no window");
        return 0;
    }
    PostMessage(window, kMsgRestore, 0, CMainDlg::kRestoreRequest);
    SetForegroundWindow(window);
    const std::u16string text = BuildHandOffString(args_);
    if (!IsWorthHandingOver(text)) return 0;
    // Checked before the block is touched, so an overlong list is refused whole, with a message to
    // the user.
    if (text.size() > kMaxHandOffLength) {
        TellUser("the file names are too long to hand over to the running player (at most " +
                 std::to_string(kMaxHandOffLength) + " characters)");
        return 0;
    }
    SharedMemory block;
    // kMsgCommandLine is posted only after a successful write, so the running copy is never told
    // to read a block this copy failed to fill; failures stay silent.
    if (block.Open(kMappingName, kMappingBytes) && WriteHandOff(block.data(), block.size(), text)) {
        // This copy's view is closed before the post; the reader opens the block by name itself in
        // OnCommandLine.
        block.Close();
        PostMessage(window, kMsgCommandLine, 0, 0);
    }
    return 0;
}

// Returns -1 when the GUI back end or the main window fails, else the message loop's exit code.
int Application::Run(SignalWatcher& watcher) {
    // A GUI without a start hook counts as started.
    if (gui_.start && !gui_.start()) return -1;
    CrashHandler::Install(AppDataPath());
    auto loop = std::make_unique<MessageLoop>();

    const std::u16string program_path = ProgramFilePath();
    std::u16string version;
    // The dump name is set only when the program's version can be read.
    if (GetFileVersionString(program_path, &version)) CrashHandler::SetDumpName(version + u".dmp");

    // Made with its defaults only; the main window loads it.
    CConfig::Instance().programFilePath = program_path;
    // Sets the database path before the main window's initialisation loads the configuration from
    // it.
    PrepareUserData();

    // The transparent dialog is made first and owns the main window; it is destroyed after it,
    // below.
    auto owner = std::make_unique<CTransperantDlg>();
    owner->Create();
    auto main_dlg = std::make_unique<CMainDlg>(program_path);
    if (!main_dlg->Create(owner->hwnd())) {
        TellUser("cannot create the main window");
        // On this early return the unique pointers free the main dialog, the owner and the loop in
        // reverse order of creation, the same order as the resets at the end.
        return -1;
    }
    main_dlg->ShowMain();
    // The configuration is loaded in the main window's OnInitDialog, so its result can be checked
    // only now.
    if (!CConfig::Instance().LoadSucceeded()) {
        TellUser("cannot read the settings from " + Utf16ToUtf8(DatabasePath()) + "; running with defaults");
    }

    SharedMemory mapping;
    // The block is created by name so that later copies can open it; a failure costs only the
    // hand-over and is traced.
    if (!mapping.Create(kMappingName, kMappingBytes)) LX_TRACE("cannot create the command-line block");
    const std::u16string text = BuildHandOffString(args_);
    // This copy's own arguments take the same block and message as a later copy's, so one reader
    // handles both. The post waits in the queue until the loop runs.
    if (IsWorthHandingOver(text) && mapping.IsOpen() && WriteHandOff(mapping.data(), mapping.size(), text)) {
        PostMessage(main_dlg->hwnd(), kMsgCommandLine, 0, 0);
    } else if (text.size() > kMaxHandOffLength) {
        TellUser("the file names are too long to open at start (at most " + std::to_string(kMaxHandOffLength) +
                 " characters)");
    }

    // Watching starts only once the main window exists to receive the signal.
    watcher.Watch(main_dlg->hwnd());
    LX_TRACE("running");
    const int code = loop->Run();
    LX_TRACE(Format(u"message loop ended with %d", code));

    // The block is closed first, then the windows are destroyed in reverse order of creation, and
    // the loop last.
    mapping.Close();
    main_dlg.reset();
    owner.reset();
    loop.reset();
    return code;
}

// Runs after Run has destroyed every window.
void Application::TearDown() {
    // The configuration was saved when the main window closed; it is only deleted here.
    CConfig::DestroyInstance();
    HttpClient::DestroyInstance();
    // Queued database writes are committed here, on the writer thread's way out.
    SqlWriteQueue::DestroyInstance();
    ActionCounterStore::DestroyInstance();
    LX_TRACE("torn down");
}
