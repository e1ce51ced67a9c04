// The playback controller: engine loading and creation, play/stop/record, the playback
// announcement to the companion application. Runs on the main window's thread; MeasureSpeed also
// runs on the speed-test worker.
#include "playback/Media.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SharedMemory.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "storage/Config.h"
#include "storage/TreeNode.h"

// Drives one playback engine loaded at run time. LoadEngineLibrary searches a list of folders for
// the engine library and keeps its exports under lib_mutex_, the state shared with the speed-test
// worker; CreateEngine makes the engine once, routing its notifications to the notify_ window
// through PostNotification. Volume, mute, buffer time, output and proxy are held here and pushed
// to the engine when it is created or a stream is opened, so they may be set earlier. Play first
// announces this window in a shared-memory block and asks the companion named there to stop. The
// block helpers move 32-bit values little-endian at any byte offset.
uint32_t ReadBlockHandle(const void* block, size_t offset) {
    unsigned char b[4];
    std::memcpy(b, static_cast<const unsigned char*>(block) + offset, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

void WriteBlockHandle(void* block, size_t offset, uint32_t handle) {
    const unsigned char b[4] = {static_cast<unsigned char>(handle), static_cast<unsigned char>(handle >> 8),
                                static_cast<unsigned char>(handle >> 16), static_cast<unsigned char>(handle >> 24)};
    std::memcpy(static_cast<unsigned char*>(block) + offset, b, 4);
}

namespace {

uint32_t HandleValue(HWND hwnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)); }

// The companion's folder from the data-exchange block: UTF-16 up to the first zero.
std::u16string BlockFolder(const void* block) {
    const unsigned char* p = static_cast<const unsigned char*>(block) + kDataExchangeCompanionFolder;
    // Only whole UTF-16 units after the folder offset are counted, so an odd trailing byte is
    // ignored, and a field with no zero unit is read up to the block's end.
    const size_t units = (kDataExchangeSize - kDataExchangeCompanionFolder) / 2;
    std::u16string folder;
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
        if (c == 0) break;
        folder.push_back(c);
    }
    return folder;
}

}  // namespace

CMedia::CMedia() = default;

CMedia::~CMedia() {
    // The engine is released before dlclose, so an engine made from the loaded library still has
    // its code mapped while Release runs; the lock keeps MeasureSpeed from copying an export while
    // it is cleared.
    if (engine_) {
        engine_->Release();
        engine_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(lib_mutex_);
        if (library_) dlclose(library_);
        library_ = nullptr;
        create_ = nullptr;
        measure_ = nullptr;
        cancel_ = nullptr;
    }
    companion_block_.reset();
}

void CMedia::SetCurrentItem(TreeNode* item) {
    current_ = item;
    CConfig::Instance().currentItem = item;
}

std::vector<std::u16string> CMedia::EngineLibraryFolders() const {
    std::vector<std::u16string> folders;
    const std::u16string program = ProgramFolder();
    folders.push_back(program);
    folders.push_back(EngineFolderOf(program));  // an installed tree: <prefix>/lib/loxanradio
    // The folder named in the data-exchange block and the companion's install path follow.
    // LoadEngineLibrary tries the list in order and skips empty entries, so the program's own
    // folder is tried first.
    if (data_exchange_) {
        std::u16string f = BlockFolder(data_exchange_);
        if (!f.empty()) folders.push_back(f);
    }
    std::u16string installed;
    if (GetCompanionInstallPath(&installed) && !installed.empty()) folders.push_back(installed);
    return folders;
}

// Only CreatePlayerEngine is required; the measure and cancel exports may be null, which
// MeasureSpeed and CancelMeasurements treat as unavailable. Callers hold lib_mutex_, and a failed
// load closes the library and leaves the stored exports untouched.
bool CMedia::LoadFile(const std::string& native_path) {
    void* lib = dlopen(native_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    auto create = reinterpret_cast<LXCreatePlayerEngineFn>(dlsym(lib, "CreatePlayerEngine"));
    auto measure = reinterpret_cast<LXMeasureStreamSpeedFn>(dlsym(lib, "MeasureStreamSpeed"));
    auto cancel = reinterpret_cast<LXCancelStreamMeasurementsFn>(dlsym(lib, "CancelStreamMeasurements"));
    if (!create) {
        LX_TRACE("no CreatePlayerEngine in " + native_path);
        dlclose(lib);
        return false;
    }
    library_ = lib;
    create_ = create;
    measure_ = measure;
    cancel_ = cancel;
    return true;
}

bool CMedia::LoadEngineLibrary() {
    // The folder list is built before taking the lock, since none of what it reads is guarded by
    // it. A set create_, which UseEngineExports can also provide, ends the search at once, and the
    // bare name is tried last so the dynamic loader's own search path applies.
    const std::vector<std::u16string> folders = EngineLibraryFolders();
    std::lock_guard<std::mutex> lock(lib_mutex_);
    if (create_) return true;
    for (const std::u16string& folder : folders) {
        if (folder.empty()) continue;
        if (LoadFile(NativePath(JoinPath(folder, Utf8ToUtf16(LXPLAYER_LIBRARY_NAME))))) return true;
    }
    if (LoadFile(LXPLAYER_LIBRARY_NAME)) return true;
    LX_TRACE("libLXPlayer.so not found");
    return false;
}

bool CMedia::LoadEngineLibraryFrom(const std::u16string& file) {
    std::lock_guard<std::mutex> lock(lib_mutex_);
    if (create_) return true;
    return LoadFile(NativePath(file));
}

void CMedia::UseEngineExports(LXCreatePlayerEngineFn create, LXMeasureStreamSpeedFn measure,
                              LXCancelStreamMeasurementsFn cancel) {
    std::lock_guard<std::mutex> lock(lib_mutex_);
    create_ = create;
    measure_ = measure;
    cancel_ = cancel;
}

// The engine calls this with target.context, which CreateEngine sets to notify_, so its
// notifications are queued as posted messages.
bool CMedia::PostNotification(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return PostMessage(static_cast<HWND>(context), message, wParam, lParam);
}

bool CMedia::CreateEngine() {
    LXCreatePlayerEngineFn create;
    {
        std::lock_guard<std::mutex> lock(lib_mutex_);
        create = create_;
    }
    if (!create) return false;
    if (engine_) return true;
    LXNotifyTarget target;
    target.post = &CMedia::PostNotification;
    target.context = notify_;
    IPlayerEngine* engine = nullptr;
    create(&engine, &target);
    if (!engine) {
        LX_TRACE("the engine could not be created");
        return false;
    }
    engine_ = engine;
    IPlayerOption* option = nullptr;
    // Options are applied only when the engine offers IPlayerOption: spectrum is always switched
    // on, a negative buffer time keeps the engine's default, and the output is set only when it
    // differs from the device. The stored proxy is replayed afterwards.
    if (engine_->QueryInterface(IID_IPlayerOption, reinterpret_cast<void**>(&option)) >= 0 && option) {
        option->SetOption(LXOPTION_SPECTRUM, 1);
        if (buffer_time_ >= 0) option->SetOption(LXOPTION_BUFFER_TIME, buffer_time_);
        if (audio_output_ != LXOUTPUT_DEVICE) option->SetOption(LXOPTION_AUDIO_OUTPUT, audio_output_);
        option->Release();
    }
    if (proxy_set_) SetProxy(proxy_text_, proxy_type_, proxy_enabled_);
    return true;
}

bool CMedia::EnsureEngine() {
    if (engine_) return true;
    return LoadEngineLibrary() && CreateEngine();
}

HWND CMedia::Reachable(uint32_t handle) const {
    // 0 means none and 0xFFFFFFFF marks a block this program created. Handles of other processes
    // cannot be reached through a bare number here, and our own window must never silence itself.
    if (handle == 0 || handle == 0xFFFFFFFFu) return nullptr;
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    // Our own window, or a handle that is no longer a window, yields nullptr.
    if (hwnd == notify_ || !IsWindow(hwnd)) return nullptr;
    return hwnd;
}

// Writes our handle into the block and keeps a snapshot in companion_copy_, then asks the
// companion window named in that snapshot to stop with SendMessage, which waits for it, and the
// one named in the data-exchange block with PostMessage, which does not.
void CMedia::Announce() {
    const uint32_t own = HandleValue(notify_);
    if (companion_block_) {
        WriteBlockHandle(companion_block_->data(), kExeInterfaceOwnWindow, own);
        std::memcpy(companion_copy_, companion_block_->data(), kExeInterfaceSize);
    } else {
        auto block = std::make_unique<SharedMemory>();
        if (block->Create(kExeInterfaceName, kExeInterfaceSize)) {
            // An existing block is written to but not kept: the local unique_ptr drops it,
            // companion_block_ stays empty, and the next Announce opens it again.
            if (block->AlreadyExisted()) {
                WriteBlockHandle(block->data(), kExeInterfaceOwnWindow, own);
                std::memcpy(companion_copy_, block->data(), kExeInterfaceSize);
            } else {
                // A new block is zeroed, its companion slot is set to 0xFFFFFFFF so that Reachable
                // skips it, and it stays open for later calls.
                std::memset(block->data(), 0, kExeInterfaceSize);
                WriteBlockHandle(block->data(), kExeInterfaceCompanionWindow, 0xFFFFFFFFu);
                WriteBlockHandle(block->data(), 1560, 0);
                WriteBlockHandle(block->data(), 1564, 0);
                WriteBlockHandle(block->data(), 1572, 0);
                WriteBlockHandle(block->data(), kExeInterfaceOwnWindow, own);
                std::memcpy(companion_copy_, block->data(), kExeInterfaceSize);
                companion_block_ = std::move(block);
            }
        } else {
            LX_TRACE("the companion block could not be opened");
        }
    }
    // The snapshot is read, not the block, so when opening failed this sees whatever
    // companion_copy_ held before.
    if (HWND companion = Reachable(ReadBlockHandle(companion_copy_, kExeInterfaceCompanionWindow))) {
        SendMessage(companion, WM_LX_STOP_REQUEST, 1, 0);
    }
    if (data_exchange_) {
        if (HWND companion = Reachable(ReadBlockHandle(data_exchange_, kDataExchangeCompanionWindow))) {
            PostMessage(companion, WM_LX_STOP_REQUEST, 1, 0);
        }
    }
}

bool CMedia::Play() {
    Announce();
    if (!current_ || current_->GetType() == TYPE_GROUP) return false;
    if (!EnsureEngine()) return false;
    if (current_->GetType() == TYPE_FILE) {
        // A paused file at the same address resumes instead of reopening. Any other file is
        // stopped first and then checked, so a missing file fails with playback already stopped.
        if (play_state_ == LXSTATE_PAUSED && address_ == current_->GetUrl()) return engine_->Play() >= 0;
        Stop();
        if (!IsRegularFile(current_->GetUrl())) return false;
    } else {
        Stop();
    }
    OpenCurrent();
    return engine_->Play() >= 0;
}

bool CMedia::Replay() {
    if (!current_ || current_->GetType() == TYPE_GROUP) return false;
    if (!EnsureEngine()) return false;
    OpenCurrent();
    return engine_->Play() >= 0;
}

void CMedia::OpenCurrent() {
    // address_ is set even without an engine; Play compares it to resume a paused file. Volume and
    // mute go before Open, so the new stream starts with the stored values.
    address_ = current_ ? current_->GetUrl() : std::u16string();
    if (!engine_) return;
    engine_->SetVolume(volume_);
    engine_->SetMute(mute_);
    engine_->Open(address_.c_str(), 0);
}

void CMedia::Stop() {
    if (!engine_) return;
    // A zero duration makes GetPositionPercent ask the next stream for its length; any recording
    // is ended and reported with lParam -1 before the engine stops.
    info_.duration = 0;
    StopRecord(true, -1);
    engine_->Stop();
}

void CMedia::Pause() {
    if (engine_) engine_->Pause();
}

void CMedia::Seek(int64_t position_100ns) {
    if (engine_) engine_->Seek(position_100ns);
}

void CMedia::SetMute(bool mute) {
    mute_ = mute;
    if (engine_) engine_->SetMute(mute);
}

void CMedia::SetVolume(int volume) {
    // Clamped to 0..100: 150 becomes 100 and -5 becomes 0.
    volume_ = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    if (engine_) engine_->SetVolume(volume_);
}

void CMedia::SetState(int state) {
    // Recorded only while an engine exists; Play reads it to decide whether to resume.
    if (engine_) play_state_ = state;
}

int CMedia::GetBitRate() {
    if (engine_) engine_->GetMediaInfo(&info_);
    return info_.bitRate;
}

std::u16string CMedia::GetCurrentName() const {
    if (!current_ || current_->GetType() == TYPE_GROUP) return {};
    return current_->GetName();
}

int CMedia::GetPositionPercent(int64_t position_100ns) {
    if (info_.duration <= 0 && engine_) engine_->GetMediaInfo(&info_);
    if (info_.duration <= 0) return 0;
    // Computed in 64 bits; position 300000000 against a duration of 1200000000 gives 25.
    return static_cast<int>(position_100ns * 100 / info_.duration);
}

bool CMedia::IsCurrentGeneration(LPARAM generation) {
    // Without an engine only 0 counts as current, matching CurrentGeneration; otherwise only the
    // low 32 bits of the LPARAM are compared.
    if (!engine_) return generation == 0;
    return static_cast<uint32_t>(generation) == engine_->GetGeneration();
}

LPARAM CMedia::CurrentGeneration() { return engine_ ? static_cast<LPARAM>(engine_->GetGeneration()) : 0; }

std::u16string CMedia::GetErrorText() {
    if (!engine_) return {};
    char16_t text[512] = {};
    // A zero or negative count from the engine gives an empty string.
    const int32_t n = engine_->GetErrorText(text, 512);
    return std::u16string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

LXRESULT CMedia::RecordEnd::QueryInterface(const LXIID& iid, void** out) {
    if (!out) return LX_E_POINTER;
    if (iid == IID_ILXUnknown || iid == IID_IAsyncCallback) {
        *out = static_cast<IAsyncCallback*>(this);
        return LX_OK;
    }
    *out = nullptr;
    return LX_E_NOINTERFACE;
}

LXRESULT CMedia::RecordEnd::Invoke(IAsyncResult* result) {
    // Without a limit the only final call is a failure; progress calls are not asked for.
    const LXRESULT status = result ? result->GetStatus() : LX_E_FAIL;
    // LX_FALSE posts nothing; any other status, or LX_E_FAIL when there is no result, is posted to
    // the window held in the atomic field.
    if (status != LX_FALSE) PostMessage(window.load(), WM_LX_RECORD_FAILED, 0, static_cast<LPARAM>(status));
    return LX_OK;
}

bool CMedia::StartRecord(const std::u16string& path, WPARAM wParam, LPARAM lParam) {
    StopRecord(true, -1);
    // Each missing folder is made from the left, up to the folder that holds the file.
    const size_t last = path.find_last_of(u"/\\");
    if (last != std::u16string::npos) {
        const std::u16string folder = path.substr(0, last);
        // Example: for /a/b/c.mp3 the loop makes /a if missing and the check below makes /a/b;
        // starting the search at 1 skips a leading separator.
        for (size_t pos = path.find_first_of(u"/\\", 1); pos != std::u16string::npos && pos < last;
             pos = path.find_first_of(u"/\\", pos + 1)) {
            const std::u16string prefix = path.substr(0, pos);
            if (!PathExists(prefix)) EnsureDirectory(prefix);
        }
        // A folder that cannot be made is only traced; the engine's StartRecord then decides
        // whether recording fails.
        if (!folder.empty() && !PathExists(folder) && !EnsureDirectory(folder)) {
            Trace("Media", u"cannot create the recording folder " + folder);
        }
    }
    if (!engine_) {
        LX_TRACE("no engine to record with");
        return false;
    }
    // The window is set before StartRecord, so a failure the engine reports at once already
    // reaches notify_.
    record_end_.window = notify_;
    const LXRESULT r = engine_->StartRecord(path.c_str(), 0, &record_end_, LXRECORD_MP3, 0);
    if (r < 0) {
        Trace("Media", u"the engine refused to record to " + path);
        return false;
    }
    recording_ = true;
    // Sent, not posted, so the window handles the start before this returns; wParam and lParam
    // pass through unchanged.
    SendMessage(notify_, WM_LX_RECORD_STARTED, wParam, lParam);
    return true;
}

void CMedia::StopRecord(bool notify, LPARAM lParam) {
    if (!engine_) return;
    // WM_LX_RECORD_STOPPED goes out only for a recording this object started and only when notify
    // is true; the engine is told to stop either way.
    if (recording_ && notify) SendMessage(notify_, WM_LX_RECORD_STOPPED, 0, lParam);
    engine_->StopRecord(false);
    recording_ = false;
}

// Runs on the speed-test worker, so exports are copied under lib_mutex_ and the library may first
// be loaded here. measure_cancelled_ is checked before and after measuring, so a cancel during it
// sends nothing; a missing export gives -1, which is still sent with the item pointer as lParam.
int CMedia::MeasureSpeed(TreeNode* item, const std::u16string& address) {
    if (!item || item->GetType() != TYPE_RADIO) return -1;
    LXMeasureStreamSpeedFn measure;
    {
        std::lock_guard<std::mutex> lock(lib_mutex_);
        measure = measure_;
    }
    if (!measure && LoadEngineLibrary()) {
        std::lock_guard<std::mutex> lock(lib_mutex_);
        measure = measure_;
    }
    if (measure_cancelled_) return -1;
    const int ms = measure ? measure(address.c_str()) : -1;
    if (measure_cancelled_) return -1;  // cut short: no result to store
    SendMessage(notify_, WM_LX_SPEED_MEASURED, static_cast<WPARAM>(static_cast<intptr_t>(ms)),
                reinterpret_cast<LPARAM>(item));
    return ms;
}

void CMedia::CancelMeasurements() {
    // The flag is set before the export runs, so a measurement that returns because of the cancel
    // already sees it.
    measure_cancelled_ = true;
    LXCancelStreamMeasurementsFn cancel;
    {
        std::lock_guard<std::mutex> lock(lib_mutex_);
        cancel = cancel_;
    }
    if (cancel) cancel();
}

LXRESULT CMedia::SetProxy(const std::u16string& text, int type, int enabled) {
    // Stored even without an engine, which CreateEngine replays; LX_FALSE then means stored but
    // not applied.
    proxy_set_ = true;
    proxy_text_ = text;
    proxy_type_ = type;
    proxy_enabled_ = enabled;
    if (!engine_) return LX_FALSE;
    IPlayerProxy* proxy = nullptr;
    if (engine_->QueryInterface(IID_IPlayerProxy, reinterpret_cast<void**>(&proxy)) < 0 || !proxy) return LX_E_NOINTERFACE;
    const LXRESULT r = proxy->SetProxy(text.c_str(), type, enabled);
    proxy->Release();
    return r;
}

LXRESULT CMedia::StopRecordForRecognition() {
    // Unlike StopRecord, this sends no notification and leaves recording_ as it was.
    if (!engine_) return LX_E_FAIL;
    return engine_->StopRecord(true);
}
