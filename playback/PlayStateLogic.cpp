// The main window's play-state logic; runs on the main window's thread, and its speed-test
// worker on its own thread.
//
// Play states (the engine's, mirrored in play_state_) and who moves between them:
//
//   0 ready --PlayRequest--> 7 opening --> 4 connected --> 10 buffering --> 1 playing
//                                 |                                  ^        |  ^
//                                 v                                  +--------+  | PlayRequest
//                     6 failed / 8 unsupported / 9 no output           3 paused <+ PauseRequest
//   1 playing --stream breaks--> 5 ended --ReconnectOrFail--> 7 opening (Replay, up to 10 times)
//                                                         \-> "连接失败" and the connect notice
//   The count of re-opens goes back to 0 only after 10 s of sound (positions), so a station that
//   answers, plays a moment and drops again still ends in "连接失败".
//   any --StopRequest / CMedia::Stop--> 2 stopped
//
// Transition table (function that reacts):
//   9232 state 0..10           OnState         status, pictures, tray tip, speeds, reconnects
//   9234 buffer percent        OnBuffer        "缓冲中:" / "播放中"
//   9235 position              OnPosition      LED clock, position slider, reconnect count reset
//   9238 spectrum values       OnSpectrum      drawn at most every 40 ms, always freed
//   timer 4 (500 ms)           OnConnectTimer  "正在连接" / "重新连接" with 0-3 dots
//   timer 3 (2 h)              OnRecordLimit   recording stops by itself
//   5035 / 5036 / 5037         OnRecordStarted / OnRecordStopped / OnRecordFailed
//   5050 / 5051 / 5052         OnSpeedMeasured / OnSpeedTestDone / OnSpeedTestItem
//   5065                       StopRequest (the companion starts playing)
// Notifications of an older engine generation (after a new Open or Stop) are dropped first.
#include "playback/PlayStateLogic.h"

#include <cstdlib>

#include "engine/include/LXPlayer.h"
#include "platform/SharedMemory.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "playback/Media.h"
#include "playback/RecordFileName.h"
#include "storage/Config.h"
#include "storage/LastListManagement.h"
#include "storage/LastPlayStore.h"
#include "storage/MyFile.h"
#include "storage/Radio.h"
#include "storage/TreeNode.h"

namespace {

// Shown by ReconnectOrFail once the re-opens are used up, and only while the tray is enabled.
constexpr char16_t kConnectNotice[] = u"抱歉对方电台网络故障,暂时未能连通,请稍后再试.";
constexpr char16_t kNoSoundDevice[] = u"无法打开声音设备";
// Seconds that both the connect notice and the sound-device tip stay on screen.
constexpr int kConnectNoticeSeconds = 5;
// Passed to StartRecord as wParam and handed back as the group name of 5035. It has static
// storage, so the pointer stays valid whenever the message is handled.
constexpr char16_t kRecordGroup[] = u"默认";
constexpr int kManualTipSeconds = 4;
// OnSpectrum draws only when more than this many ms have passed. With a last draw at tick 1000,
// tick 1040 is skipped and tick 1041 is drawn.
constexpr uint64_t kSpectrumIntervalMs = 40;
// Positions are in 100 ns units, so 100,000,000 × 100 ns = 10 s. OnPosition compares against this
// value.
constexpr int64_t kSteadyPlay100ns = 100000000;  // 10 s of sound: the station works again

// Both checks accept null and return false, so a missing current item takes neither branch where
// they are used.
bool IsRadio(const TreeNode* n) { return n && n->GetType() == TYPE_RADIO; }
bool IsFile(const TreeNode* n) { return n && n->GetType() == TYPE_FILE; }

// Only direct children of the node named kFavouritesRoot count. A station in a subfolder of the
// favourites is not counted as a favourite here.
bool InFavouritesRoot(const TreeNode* n) {
    return n && n->GetParent() && n->GetParent()->GetName() == kFavouritesRoot;
}

// True when `node` is `ancestor` or lies below it.
bool IsWithin(const TreeNode* node, const TreeNode* ancestor) {
    // Walks the parent chain up to the root. A null node gives false.
    for (const TreeNode* p = node; p; p = p->GetParent()) {
        if (p == ancestor) return true;
    }
    return false;
}

// Shared fallbacks that the constructor puts in place of views left null, so the rest of the logic
// calls views_ members without null checks.
INowPlayingDisplay g_no_display;
ISpectrumView g_no_spectrum;
IPlayControls g_no_controls;
IRecordButton g_no_record;
ITrayTip g_no_tray;
ITipWindows g_no_tips;
IStationTrees g_no_trees;
IFilePanel g_no_files;
ISpeedTestView g_no_speed_test;

template <class T>
T* OrNone(T* view, T* none) {
    return view ? view : none;
}

}  // namespace

// Names of up to 30 UTF-16 units pass unchanged. A 40-unit name becomes its first 30 units plus
// "...", 33 units in all. If unit 30 is a high surrogate, the cut is at 29 instead.
std::u16string TrayTipText(const std::u16string& name) {
    if (name.size() <= 30) return name;
    size_t cut = 30;
    if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;  // keep a surrogate pair whole
    return name.substr(0, cut) + u"...";
}

// Fills the null views, applies the stored volume, mute and buffer time to the media, then creates
// the shared data-exchange block. If the block cannot be made, the media keeps no block and
// LateInit skips writing the window handle.
CPlayStateLogic::CPlayStateLogic(CMedia& media, const PlayViews& views, IPlayClock& clock)
    : media_(media), views_(views), clock_(clock) {
    views_.display = OrNone(views_.display, &g_no_display);
    views_.spectrum = OrNone(views_.spectrum, &g_no_spectrum);
    views_.controls = OrNone(views_.controls, &g_no_controls);
    views_.record = OrNone(views_.record, &g_no_record);
    views_.tray = OrNone(views_.tray, &g_no_tray);
    views_.tips = OrNone(views_.tips, &g_no_tips);
    views_.trees = OrNone(views_.trees, &g_no_trees);
    views_.files = OrNone(views_.files, &g_no_files);
    views_.speedTest = OrNone(views_.speedTest, &g_no_speed_test);

    const CConfig& config = CConfig::Instance();
    // A stored volume of 150 becomes 100 and −5 becomes 0 before it reaches the media.
    volume_ = config.Volume < 0 ? 0 : (config.Volume > 100 ? 100 : config.Volume);
    media_.SetVolume(volume_);
    media_.SetMute(config.Mutx != 0);
    media_.SetBufferTime(config.BufferTime);

    // This object owns the block and the media gets only the raw pointer. For that reason the
    // destructor takes the pointer back from the media before the member is destroyed.
    data_exchange_ = std::make_unique<SharedMemory>();
    if (data_exchange_->Create(kDataExchangeName, kDataExchangeSize)) {
        media_.SetDataExchange(data_exchange_->data());
    } else {
        LX_TRACE("the data-exchange block could not be opened");
        data_exchange_.reset();
    }
}

// Shuts the speed test down before anything else: the stop event, the idle flag and the
// cancellation each end the worker's loop or its running measurement. Only after the worker has
// ended is it joined.
CPlayStateLogic::~CPlayStateLogic() {
    speed_stop_.Set();
    speed_idle_ = true;
    media_.CancelMeasurements();  // a hung station must not hold up the exit
    // The worker may be inside CMedia::MeasureSpeed's send to this thread: keep answering sends
    // while waiting for it to end.
    while (speed_running_) {
        MSG msg;
        PeekMessage(&msg, false);
        // speed_done_ is set by the worker when it ends and by OnSpeedMeasured. The 10 ms limit
        // keeps the loop pumping messages in any case.
        speed_done_.Wait(10);
    }
    JoinSpeedWorker();
    // data_exchange_ is freed with the members after this body runs, so the media must not keep
    // its pointer.
    media_.SetDataExchange(nullptr);
}

// Either store may be null, and RecordPlay checks each one before using it.
void CPlayStateLogic::AttachStores(LastPlayStore* lastPlay, CLastListManagement* recent) {
    last_play_ = lastPlay;
    recent_ = recent;
}

// Writes this window's handle, cut to 32 bits, into the block. It then loads the library and
// creates the engine; CreateEngine is not tried when loading fails. Window() is the media's notify
// window, so that must be set first.
bool CPlayStateLogic::LateInit() {
    if (data_exchange_) {
        WriteBlockHandle(data_exchange_->data(), kDataExchangeOwnWindow,
                         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Window())));
    }
    return media_.LoadEngineLibrary() && media_.CreateEngine();
}

HWND CPlayStateLogic::Window() const { return media_.GetNotifyWindow(); }

// status_ is kept so that OnConnectTimer can tell whether a connecting or reconnecting text is
// showing.
void CPlayStateLogic::SetStatus(const std::u16string& text) {
    status_ = text;
    views_.display->SetStatus(text);
}

// ---------------------------------------------------------------------------------------------
// Requests

void CPlayStateLogic::PlayRequest() {
    // Resets the per-play display state. The record button stays disabled until state 1 enables it
    // for a radio station.
    spectrum_enabled_ = false;
    last_spectrum_tick_ = 0;
    connect_anim_ = 0;
    views_.record->EnableRecordButton(false);
    views_.spectrum->ClearSpectrum();
    views_.display->SetBitRate(u"");

    // An item picked through PlayItemRequest, MoveTo or PlayNextFile takes precedence over the
    // media's current item. With neither, nothing is started and the status and timer are left
    // alone.
    TreeNode* item = selected_ ? selected_ : media_.GetCurrentItem();
    if (!item) return;
    // Only stations are timed. State 4 stores TickMs minus this value as the station's connect
    // speed.
    if (IsRadio(item)) connect_start_ = clock_.TickMs();
    SetStatus(kStatusConnecting);
    // Animates the status until state 1, a failure or a stop kills the timer.
    clock_.SetTimer(kConnectTimer, kConnectTimerMs);
    media_.SetCurrentItem(item);
    views_.display->SetTitle(media_.GetCurrentName());
    // When Play refuses and the item came from selected_, a failure is posted with the current
    // generation. OnState then handles it like the engine's own failure, by reconnecting or moving
    // to the next file.
    if (!media_.Play() && selected_) PostMessage(Window(), LXMSG_STATE, LXSTATE_OPEN_FAILED, media_.CurrentGeneration());
    views_.controls->SetPlayButtonPlaying(true);
    playing_ = true;
    // The play is recorded whether or not Play succeeded.
    RecordPlay(item);
    // Stations hide the position slider and files show and enable it. Other node types leave it as
    // it was.
    if (IsRadio(item)) {
        views_.controls->ShowPositionSlider(false);
    } else if (IsFile(item)) {
        views_.controls->ShowPositionSlider(true);
        views_.controls->EnablePositionSlider(true);
    }
}

// Saves the last-played entry as a local file, a favourite or a catalogue station. A station is
// added to the recent list unless it already lies within that list's root, so playing from the
// recent list does not append it again.
void CPlayStateLogic::RecordPlay(TreeNode* item) {
    if (!IsRadio(item) && !IsFile(item)) return;
    if (last_play_) {
        const int type = IsFile(item) ? LastPlayRecord::kLocalFile
                                      : (InFavouritesRoot(item) ? LastPlayRecord::kFavoriteStation
                                                                : LastPlayRecord::kCatalogueStation);
        last_play_->Save(item->id, LastPlayStore::GroupPathOf(item), item->GetName(), type);
    }
    if (recent_ && IsRadio(item) && !(recent_->Root() && IsWithin(item, recent_->Root()))) {
        recent_->Append(item, nullptr, nullptr);
    }
}

// A newly chosen item gets a fresh reconnect count. Stopping first moves the engine on a
// generation, so notifications from the old stream are dropped.
void CPlayStateLogic::PlayItemRequest(TreeNode* item) {
    selected_ = item;
    reconnects_ = 0;
    media_.Stop();
    PlayRequest();
}

// Toggles playback: a playing file is paused and can be resumed by Play, while a stream is
// stopped. The reconnect count is reset either way.
void CPlayStateLogic::PlayButtonClick() {
    reconnects_ = 0;
    if (playing_) {
        playing_ = false;
        if (IsFile(media_.GetCurrentItem())) {
            PauseRequest();
        } else {
            StopRequest();
        }
    } else {
        playing_ = true;
        PlayRequest();
    }
}

// Clears every view and the current item. Once the item is null, OnPosition ignores positions
// still queued. selected_ is kept, so the next PlayRequest from the button plays the same item
// again. Per Media.h, CMedia::Stop also ends a recording with its notice.
void CPlayStateLogic::StopRequest() {
    spectrum_enabled_ = false;
    views_.display->SetTitle(u"");
    SetStatus(kStatusReady);
    views_.display->ShowPlayPicture(false);
    views_.display->ShowPausePicture(false);
    views_.display->SetLedTime(0);
    views_.spectrum->ClearSpectrum();
    views_.display->SetBitRate(u"");
    views_.controls->SetPositionSlider(0);
    views_.controls->EnablePositionSlider(false);
    views_.controls->SetPlayButtonPlaying(false);
    media_.SetCurrentItem(nullptr);
    media_.Stop();
    playing_ = false;
    clock_.KillTimer(kConnectTimer);
}

// Only files can pause; for a station this does nothing.
void CPlayStateLogic::PauseRequest() {
    if (!IsFile(media_.GetCurrentItem())) return;
    SetStatus(kStatusPaused);
    views_.display->ShowPlayPicture(false);
    views_.display->ShowPausePicture(true);
    views_.controls->SetPlayButtonPlaying(false);
    media_.Pause();
    playing_ = false;
}

// Stations use NextOfType or PrevOfType. Files use only the direct sibling, and only when it is
// itself a file, so the end of a file list gives null.
TreeNode* CPlayStateLogic::Neighbour(bool forward) const {
    TreeNode* current = media_.GetCurrentItem();
    if (IsRadio(current)) {
        return forward ? NextOfType(current, TYPE_RADIO) : PrevOfType(current, TYPE_RADIO);
    }
    if (IsFile(current)) {
        TreeNode* n = forward ? current->GetNext() : current->GetPrev();
        return IsFile(n) ? n : nullptr;
    }
    return nullptr;
}

// Selects the neighbour in its tree or in the file panel first, with the favourites flag for
// stations, then plays it as the new selection.
void CPlayStateLogic::MoveTo(bool forward) {
    TreeNode* n = Neighbour(forward);
    if (!n) return;
    if (IsRadio(n)) {
        views_.trees->SelectStation(n, InFavouritesRoot(n));
    } else {
        views_.files->SelectFile(n);
    }
    selected_ = n;
    // A new station gets its own ten reconnects.
    reconnects_ = 0;
    media_.Stop();
    PlayRequest();
}

void CPlayStateLogic::Next() { MoveTo(true); }
void CPlayStateLogic::Previous() { MoveTo(false); }

// Used when a file ends or fails, so a list of files plays on. At the last file, Neighbour returns
// null and playback stays stopped.
void CPlayStateLogic::PlayNextFile() {
    TreeNode* n = Neighbour(true);
    if (!IsFile(n)) return;
    views_.files->SelectFile(n);
    selected_ = n;
    media_.Stop();
    PlayRequest();
}

// ---------------------------------------------------------------------------------------------
// Volume, mute, seek

void CPlayStateLogic::SetWindowVolume(int volume, bool moveSlider) {
    // The clamped value is always saved to the configuration. While muted it is only remembered,
    // and SetWindowMute applies it on unmute.
    volume_ = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    CConfig::Instance().Volume = volume_;
    if (!media_.GetMute()) media_.SetVolume(volume_);
    if (moveSlider) views_.display->SetVolumeSlider(volume_);
}

// Steps of 3, clamped by SetWindowVolume: 99 becomes 102 and then 100. The slider is not moved and
// nothing happens while muted.
void CPlayStateLogic::VolumeUp() {
    if (!media_.GetMute()) SetWindowVolume(volume_ + 3, false);
}

void CPlayStateLogic::VolumeDown() {
    if (!media_.GetMute()) SetWindowVolume(volume_ - 3, false);
}

// On unmute the remembered volume_ is applied again, because changes made while muted were not
// passed to the media.
void CPlayStateLogic::SetWindowMute(bool mute) {
    CConfig::Instance().Mutx = mute ? 1 : 0;
    media_.SetMute(mute);
    views_.display->SetMuteLook(mute);
    if (!mute) media_.SetVolume(volume_);
}

void CPlayStateLogic::ToggleMute() { SetWindowMute(!media_.GetMute()); }

// Codes 2, 3 and 5 mark a drag, which stops OnPosition from moving the slider. Code 4 ends the
// drag and seeks; every other code is ignored.
void CPlayStateLogic::OnPositionSlider(int code, int value) {
    if (code == 2 || code == 3 || code == 5) {
        dragging_ = true;
        return;
    }
    if (code != 4) return;
    dragging_ = false;
    if ((play_state_ == LXSTATE_PLAYING || play_state_ == LXSTATE_PAUSED) && IsFile(media_.GetCurrentItem())) {
        media_.GetPositionPercent(0);  // fetches the duration when it is not known yet
        // The cast to 64 bits comes before the multiply. value 50 with a duration of 3,000,000,000
        // (300 s) seeks to 1,500,000,000, which is 150 s.
        media_.Seek(static_cast<int64_t>(value) * media_.GetDuration() / 100);
    }
}

// ---------------------------------------------------------------------------------------------
// Engine notifications

bool CPlayStateLogic::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Returns false for messages it does not handle, including timers other than these two, so the
    // caller can process them. *result is written only when the message was handled and result is
    // non-null.
    LRESULT r = 0;
    switch (msg) {
        case LXMSG_STATE:
            // State, buffer and position notifications from an older Open or Stop are dropped
            // here, before any handler runs.
            if (media_.IsCurrentGeneration(lParam)) OnState(static_cast<int>(wParam));
            break;
        case LXMSG_BUFFER:
            if (media_.IsCurrentGeneration(lParam)) OnBuffer(static_cast<int>(wParam));
            break;
        case LXMSG_POSITION:
            if (media_.IsCurrentGeneration(lParam)) OnPosition(static_cast<int64_t>(wParam));
            break;
        // Spectrum values carry no generation. OnSpectrum filters by state, and the buffer is
        // freed afterwards whether or not it was drawn, so it must not be kept.
        case LXMSG_SPECTRUM:
            OnSpectrum(reinterpret_cast<const float*>(wParam), static_cast<int>(lParam));
            LXFreeNotifyValues(reinterpret_cast<const void*>(wParam));
            break;
        case WM_TIMER:
            if (wParam == kConnectTimer) {
                OnConnectTimer();
            } else if (wParam == kRecordLimitTimer) {
                OnRecordLimit();
            } else {
                return false;
            }
            break;
        case WM_LX_RECORD_STARTED:
            OnRecordStarted(reinterpret_cast<const char16_t*>(wParam), static_cast<int>(lParam));
            break;
        case WM_LX_RECORD_STOPPED:
            OnRecordStopped(static_cast<int>(lParam));
            break;
        case WM_LX_RECORD_FAILED:
            OnRecordFailed(static_cast<int>(lParam));
            break;
        case WM_LX_SPEED_MEASURED:
            // The milliseconds travel in wParam. Casting through intptr_t brings a −1 back as −1
            // rather than as a large unsigned value.
            OnSpeedMeasured(reinterpret_cast<TreeNode*>(lParam), static_cast<int>(static_cast<intptr_t>(wParam)));
            break;
        case WM_LX_SPEED_TEST_DONE:
            OnSpeedTestDone();
            break;
        case WM_LX_SPEED_TEST_ITEM:
            OnSpeedTestItem(reinterpret_cast<TreeNode*>(wParam));
            break;
        case WM_LX_STOP_REQUEST:
            StopRequest();
            break;
        case WM_LX_ITEM_REMOVING:
            // 1 lets the removal go ahead and 0 refuses it.
            r = OnItemRemoving(reinterpret_cast<TreeNode*>(wParam)) ? 1 : 0;
            break;
        default:
            return false;
    }
    if (result) *result = r;
    return true;
}

// The state is mirrored first, because OnBuffer, OnSpectrum, OnPositionSlider and RecordCommand
// read play_state_.
void CPlayStateLogic::OnState(int state) {
    play_state_ = state;
    media_.SetState(state);
    TreeNode* current = media_.GetCurrentItem();
    INowPlayingDisplay& display = *views_.display;
    switch (state) {
        case LXSTATE_READY:
            SetStatus(kStatusReady);
            break;
        case LXSTATE_PLAYING: {
            SetStatus(kStatusPlaying);
            display.ShowPlayPicture(true);
            display.ShowPausePicture(false);
            // The bit rate is 0 until the engine's media info knows it, which shows as "0Kbps".
            display.SetBitRate(Format(u"%dKbps", media_.GetBitRate()));
            clock_.KillTimer(kConnectTimer);
            display.Redraw();
            // Only stations can be recorded.
            views_.record->EnableRecordButton(IsRadio(current));
            display.SetTitle(media_.GetCurrentName());
            // The reconnect count is not reset here: a station that plays a moment and drops
            // would loop for ever. OnPosition resets it once sound has played for a while.
            playing_ = true;
            spectrum_enabled_ = true;
            break;
        }
        case LXSTATE_STOPPED:
            views_.tray->SetTrayTip(kAppTitle);
            display.SetTitle(u"");
            SetStatus(kStatusReady);
            display.SetBitRate(u"");
            display.ShowPlayPicture(false);
            display.ShowPausePicture(false);
            views_.controls->SetPlayButtonPlaying(false);
            // After a stop, the recording's list entry is no longer protected from removal in
            // OnItemRemoving.
            recording_file_ = nullptr;
            views_.record->EnableRecordButton(false);
            display.SetLedTime(0);
            views_.controls->SetPositionSlider(0);
            views_.spectrum->ClearSpectrum();
            playing_ = false;
            break;
        case LXSTATE_PAUSED:
            SetStatus(kStatusPaused);
            display.ShowPlayPicture(false);
            display.ShowPausePicture(true);
            break;
        case LXSTATE_CONNECTED:
            views_.controls->SetPositionSlider(0);
            display.SetLedTime(0);
            last_position_ = 0;
            views_.controls->SetPlayButtonPlaying(true);
            views_.tray->SetTrayTip(TrayTipText(media_.GetCurrentName()));
            // Connect time since PlayRequest or the last ReconnectOrFail. A start at tick 5000 and
            // state 4 at 5750 store 750 ms.
            if (IsRadio(current)) StoreSpeed(current, static_cast<int>(clock_.TickMs() - connect_start_));
            break;
        // A station that ends is re-opened or given up, and a file moves on to the next file.
        case LXSTATE_ENDED:
            views_.record->EnableRecordButton(true);
            display.ShowPlayPicture(false);
            display.ShowPausePicture(false);
            display.SetBitRate(u"");
            display.SetTitle(u"");
            display.SetLedTime(0);
            views_.spectrum->ClearSpectrum();
            views_.controls->SetPlayButtonPlaying(false);
            last_position_ = 0;
            playing_ = false;
            views_.tray->SetTrayTip(kAppTitle);
            clock_.KillTimer(kConnectTimer);
            if (IsRadio(current)) {
                ReconnectOrFail();
            } else if (IsFile(current)) {
                SetStatus(kStatusReady);
                views_.controls->SetPositionSlider(0);
                PlayNextFile();
            }
            break;
        case LXSTATE_OPEN_FAILED:
            SetStatus(kStatusFailed);
            views_.record->EnableRecordButton(true);
            display.ShowPlayPicture(false);
            display.ShowPausePicture(false);
            views_.spectrum->ClearSpectrum();
            clock_.KillTimer(kConnectTimer);
            if (IsRadio(current)) {
                // A failed open stores −1 as the station's speed before the reconnect decision.
                StoreSpeed(current, -1);
                ReconnectOrFail();
            } else if (IsFile(current)) {
                PlayNextFile();
            }
            playing_ = false;
            views_.controls->SetPlayButtonPlaying(false);
            break;
        // Nothing to do here: PlayRequest or ReconnectOrFail has already set the connecting
        // status.
        case LXSTATE_OPENING:
            break;
        // Neither state reconnects or moves to another file; playback just ends as failed.
        case LXSTATE_UNSUPPORTED:
        case LXSTATE_OUTPUT_FAILED:
            SetStatus(kStatusFailed);
            clock_.KillTimer(kConnectTimer);
            display.SetBitRate(u"");
            display.ShowPlayPicture(false);
            display.ShowPausePicture(false);
            views_.controls->SetPlayButtonPlaying(false);
            views_.spectrum->ClearSpectrum();
            if (state == LXSTATE_OUTPUT_FAILED) {
                views_.tray->SetTrayTip(kAppTitle);
                // Say why: the sound driver's own words.
                const std::u16string why = media_.GetErrorText();
                Trace("PlayStateLogic", u"the sound device cannot be opened: " + why);
                // Without engine words the tip is the fixed text alone; otherwise it is the fixed
                // text, ": " and the words.
                views_.tips->ShowTip(why.empty() ? std::u16string(kNoSoundDevice) : Format(u"%s: %s", kNoSoundDevice, why),
                                     kConnectNoticeSeconds, kAppTitle);
            }
            break;
        case LXSTATE_BUFFERING:
            views_.controls->SetPlayButtonPlaying(true);
            display.SetLedTime(0);
            views_.spectrum->ClearSpectrum();
            break;
        default:
            break;
    }
}

// Calls made while reconnects_ is below kMaxReconnects re-open the item; the next call gives up.
// The count rises in both branches and goes back to 0 only in PlayItemRequest, MoveTo,
// PlayButtonClick, or in OnPosition after 10 s of sound.
void CPlayStateLogic::ReconnectOrFail() {
    if (reconnects_ < kMaxReconnects) {
        connect_anim_ = 0;
        connect_start_ = clock_.TickMs();  // the speed stored at state 4 is this attempt's
        clock_.SetTimer(kConnectTimer, kConnectTimerMs);
        SetStatus(kStatusReconnecting);
        // A re-open that cannot even start counts as a failed attempt, so the count still ends.
        if (!media_.Replay()) PostMessage(Window(), LXMSG_STATE, LXSTATE_OPEN_FAILED, media_.CurrentGeneration());
    } else {
        SetStatus(kStatusFailed);
        if (views_.tray->IsTrayEnabled()) views_.tips->ShowConnectTip(kConnectNotice, kConnectNoticeSeconds);
        // Nothing more will come: a recording that went on across the attempts ends here.
        if (media_.IsRecording()) media_.StopRecord(true, kManualTipSeconds);
    }
    ++reconnects_;
}

// A favourite's speed is stored by name only. A catalogue station is stored and also copied to a
// favourite of the same name. The cast needs every TYPE_RADIO node to be a CRadio.
void CPlayStateLogic::StoreSpeed(TreeNode* station, int ms) {
    if (!IsRadio(station)) return;
    const std::u16string name = station->GetName();
    if (InFavouritesRoot(station)) {
        views_.trees->SetFavouriteSpeed(name, ms);
        return;
    }
    views_.trees->SetCatalogueSpeed(static_cast<CRadio*>(station), ms);
    if (views_.trees->InFavourites(name)) views_.trees->SetFavouriteSpeed(name, ms);
}

// Below 100 %, the percent and the buffering status are shown. At 100 %, the status becomes
// playing unless playback has been stopped.
void CPlayStateLogic::OnBuffer(int percent) {
    if (percent < 100) {
        views_.display->SetPercent(Format(u"%d%%", percent));
        SetStatus(kStatusBuffering);
    } else if (play_state_ != LXSTATE_STOPPED) {
        SetStatus(kStatusPlaying);
    }
}

// A position of 1,234,567,890 shows 123 on the LED clock. last_position_ also gates the spectrum,
// and 10 s of sound resets the reconnect count.
void CPlayStateLogic::OnPosition(int64_t position) {
    // Positions carry no generation: one still queued after a stop request must not move the clock.
    if (!media_.GetCurrentItem()) return;
    last_position_ = position;
    if (position >= kSteadyPlay100ns) reconnects_ = 0;
    const int64_t seconds = position / 10000000;
    if (seconds >= 0) views_.display->SetLedTime(seconds);
    if (IsFile(media_.GetCurrentItem()) && !dragging_) {
        // The slider is one ahead of the percent and capped: 49 becomes 50, and 100 becomes 101
        // and then 100.
        const int percent = media_.GetPositionPercent(position) + 1;
        views_.controls->SetPositionSlider(percent > 100 ? 100 : percent);
    }
}

void CPlayStateLogic::OnSpectrum(const float* values, int count) {
    // Draws only while playing, after state 1 enabled the spectrum, and once a positive position
    // has arrived.
    if (play_state_ != LXSTATE_PLAYING || !spectrum_enabled_ || last_position_ <= 0) return;
    const uint64_t now = clock_.TickMs();
    if (now - last_spectrum_tick_ <= kSpectrumIntervalMs) return;
    last_spectrum_tick_ = now;
    views_.spectrum->DrawSpectrum(values, count);
}

// Rebuilds the status from the bare word each tick, so the dots do not pile up: connect_anim_ 5
// gives one dot. Once the status holds neither word, the timer changes nothing.
void CPlayStateLogic::OnConnectTimer() {
    std::u16string word;
    if (status_.find(kStatusConnecting) != std::u16string::npos) {
        word = kStatusConnecting;
    } else if (status_.find(kStatusReconnecting) != std::u16string::npos) {
        word = kStatusReconnecting;
    } else {
        return;
    }
    word.append(static_cast<size_t>(connect_anim_ % 4), u'.');
    ++connect_anim_;
    SetStatus(word);
}

// ---------------------------------------------------------------------------------------------
// Recording

void CPlayStateLogic::RecordCommand() {
    // The same command stops: while recording, or when not playing, it stops the recording instead
    // of starting one.
    if (media_.IsRecording() || play_state_ != LXSTATE_PLAYING) {
        media_.StopRecord(true, kManualTipSeconds);
        return;
    }
    // A name that exists (two recordings within a second) gets " (2)", " (3)": never truncate.
    const std::u16string path = UniqueRecordPath(RecordFileName(RecordFolder(), media_.GetCurrentName(), clock_.Now()));
    // Nothing here depends on StartRecord's result. A success arrives through 5035 on this thread
    // with the group name and the tip seconds.
    media_.StartRecord(path, reinterpret_cast<WPARAM>(kRecordGroup), kManualTipSeconds);
    // The list entry is made even when the engine refused, as the user asked for this file.
    auto* file = new MyFile(path, 0, 0);
    if (!views_.files->AddToFirstGroup(file)) {
        delete file;
        return;
    }
    // While recording, this entry and its group cannot be removed, as OnItemRemoving checks.
    recording_file_ = file;
    views_.files->ShowLocalTab();
    views_.files->SelectFile(file);
}

// Starts the two-hour limit timer. The group name is cut to 255 units before it is formatted into
// the tip.
void CPlayStateLogic::OnRecordStarted(const char16_t* group, int seconds) {
    record_start_tick_ = clock_.TickMs();
    views_.display->ShowRecordPicture(true);
    views_.record->SetRecordPressed(true);
    std::u16string name = group ? std::u16string(group) : std::u16string();
    if (name.size() > 255) name.resize(255);
    views_.tips->ShowTip(Format(u"开始录音\n保存在:%s分组", name), seconds, kAppTitle);
    clock_.SetTimer(kRecordLimitTimer, kRecordLimitMs);
}

// Undoes what OnRecordStarted showed and kills the limit timer.
void CPlayStateLogic::OnRecordStopped(int seconds) {
    record_start_tick_ = 0;
    views_.display->ShowRecordPicture(false);
    views_.record->SetRecordPressed(false);
    views_.tips->ShowTip(u"停止录音", seconds, kAppTitle);
    clock_.KillTimer(kRecordLimitTimer);
}

// Reached through 5037 from an engine thread. It stops the recording through the media, with the
// usual notice, only if the media still records.
void CPlayStateLogic::OnRecordFailed(int status) {
    if (!media_.IsRecording()) return;  // already stopped by the user: nothing to say
    Trace("PlayStateLogic", Format(u"the recording ended by itself (status %x); see the engine trace", status));
    media_.StopRecord(true, kManualTipSeconds);
}

// StopRecord is called without notice, so no 5036 arrives. The views are reset here instead, and
// the tip gets −1 seconds.
void CPlayStateLogic::OnRecordLimit() {
    views_.tips->ShowTip(u"已经录音超过两小时,自动停止!", -1, kAppTitle);
    media_.StopRecord(false, 0);
    record_start_tick_ = 0;
    views_.display->ShowRecordPicture(false);
    views_.record->SetRecordPressed(false);
    clock_.KillTimer(kRecordLimitTimer);
}

// Refuses only the removal of the file being recorded or of its direct group. selected_ is cleared
// on any removal, and a current item anywhere below the removed node stops playback.
bool CPlayStateLogic::OnItemRemoving(TreeNode* item) {
    if (!item) return true;
    if (media_.IsRecording() && recording_file_ &&
        (item == recording_file_ || item == recording_file_->GetParent())) {
        return false;
    }
    selected_ = nullptr;
    if (recording_file_ && IsWithin(recording_file_, item)) recording_file_ = nullptr;
    // The current item may lie deeper than one level below a removed group.
    if (TreeNode* current = media_.GetCurrentItem(); current && IsWithin(current, item)) StopRequest();
    {
        // Entries are flagged rather than erased, so the worker's indices stay valid and the
        // measured handlers skip their pointers.
        std::lock_guard<std::mutex> lock(speed_mutex_);
        for (SpeedEntry& e : speed_entries_) {
            if (!e.removed && IsWithin(e.item, item)) e.removed = true;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Speed test

void CPlayStateLogic::StartSpeedTest() {
    // Ignored while a test runs. A worker that has already ended is joined before the events are
    // reset.
    if (!speed_idle_ || speed_running_) return;
    JoinSpeedWorker();
    speed_stop_.Reset();
    speed_done_.Reset();

    // The stations are listed here, on the main thread; the worker reads only this list.
    std::vector<SpeedEntry> entries;
    // Only stations are collected. Their address and name are copied, so the worker never reads
    // the tree.
    auto add = [&entries](TreeNode* n) {
        if (IsRadio(n)) entries.push_back(SpeedEntry{n, n->GetUrl(), n->GetName()});
    };
    // Adds top and then the nodes after it in tree order. With whole_tree false the walk stops at
    // the first node outside top's subtree; with true it goes on to the end of the tree.
    auto addBelow = [&add](TreeNode* top, bool whole_tree) {
        if (!top) return;
        add(top);
        for (TreeNode* n = NextInTree(top); n && (whole_tree || IsWithin(n, top)); n = NextInTree(n)) add(n);
    };
    // A selected station is tested alone, a selected group with its subtree, and with no selection
    // both trees are tested.
    if (TreeNode* sel = views_.trees->CatalogueSelection()) {
        if (IsRadio(sel)) {
            add(sel);
        } else {
            addBelow(sel, false);
        }
    } else {
        addBelow(views_.trees->CatalogueFirst(), true);
        addBelow(views_.trees->FavouritesFirst(), true);
    }
    {
        std::lock_guard<std::mutex> lock(speed_mutex_);
        speed_entries_ = std::move(entries);
    }
    // The idle flag and the measurement permission are reset before the thread starts, so neither
    // the loop nor MeasureSpeed ends at once.
    speed_idle_ = false;
    media_.AllowMeasurements();
    views_.speedTest->ShowSpeedTest(true);
    speed_running_ = true;
    speed_worker_ = std::thread(&CPlayStateLogic::SpeedWorker, this);
}

// Works on a snapshot of the count. For each entry it waits up to 10 ms on the stop event, skips
// removed entries, posts the item, then measures synchronously; MeasureSpeed itself reports 5050
// to the main thread.
void CPlayStateLogic::SpeedWorker() {
    speed_done_.Reset();
    const HWND hwnd = Window();
    size_t count;
    {
        std::lock_guard<std::mutex> lock(speed_mutex_);
        count = speed_entries_.size();
    }
    // speed_idle_ also ends the loop when StopSpeedTest or the destructor set it between entries.
    for (size_t i = 0; i < count && !speed_idle_; ++i) {
        if (speed_stop_.Wait(10)) {
            speed_idle_ = true;
            speed_done_.Set();
            speed_running_ = false;
            return;
        }
        TreeNode* item;
        std::u16string address;
        {
            std::lock_guard<std::mutex> lock(speed_mutex_);
            if (speed_entries_[i].removed) continue;
            item = speed_entries_[i].item;
            address = speed_entries_[i].address;
        }
        // Posted before measuring, so the view names the station while it is being measured.
        PostMessage(hwnd, WM_LX_SPEED_TEST_ITEM, reinterpret_cast<WPARAM>(item), 0);
        media_.MeasureSpeed(item, address);
    }
    // Posted only on a normal end. A stop returns early without it, which is why StopSpeedTest
    // hides the view itself.
    PostMessage(hwnd, WM_LX_SPEED_TEST_DONE, 0, 0);
    speed_done_.Set();
    speed_running_ = false;
}

void CPlayStateLogic::JoinSpeedWorker() {
    if (speed_worker_.joinable()) speed_worker_.join();
}

// Does not join. The worker is joined by the next StartSpeedTest, by OnSpeedTestDone, or in the
// destructor.
void CPlayStateLogic::StopSpeedTest() {
    speed_stop_.Set();
    speed_idle_ = true;
    media_.CancelMeasurements();
    views_.speedTest->ShowSpeedTest(false);
}

void CPlayStateLogic::OnSpeedTestDone() {
    speed_idle_ = true;
    views_.speedTest->ShowSpeedTest(false);
    // The worker clears speed_running_ just after posting, so it may still be running here; it is
    // then joined later.
    if (!speed_running_) JoinSpeedWorker();
}

void CPlayStateLogic::OnSpeedTestItem(TreeNode* item) {
    std::lock_guard<std::mutex> lock(speed_mutex_);
    for (const SpeedEntry& e : speed_entries_) {
        // Removed stations show no text, because their name entry is skipped.
        if (e.item == item && !e.removed) {
            views_.speedTest->SetSpeedTestText(u"正在测试: " + e.name);
            return;
        }
    }
}

void CPlayStateLogic::OnSpeedMeasured(TreeNode* item, int ms) {
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(speed_mutex_);
        for (const SpeedEntry& e : speed_entries_) {
            if (e.item == item && !e.removed) known = true;
        }
    }
    // A station removed while it was measured is gone: its pointer must not be touched.
    if (known) StoreSpeed(item, ms);
    // Also wakes the destructor's wait for the worker.
    speed_done_.Set();
}
