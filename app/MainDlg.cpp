// The main window: initialisation and late initialisation, the skin and its bound controls, the
// message and command tables, the views of the play-state logic, tabs, close, minimise, restore,
// and the orderly exit. Runs on the user-interface thread only.
// Sections: lifetime - initialisation - messages - commands - views - exit.
#include "app/MainDlg.h"

#include <algorithm>
#include <utility>

#include "app/AboutDlg.h"
#include "app/ArgumentHandOff.h"
#include "app/CloseDlg.h"
#include "app/MainCommands.h"
#include "app/OpenAddressDlg.h"
#include "app/WindowRules.h"
#include "directui/DrawToolkit.h"
#include "directui/SkinLoader.h"
#include "display/DisplayWnd.h"
#include "net/GetAllRadioResourceEvent.h"
#include "net/GetListenerCountEvent.h"
#include "net/GetListenerCountHandler.h"
#include "net/GetRadioResourceVersionEvent.h"
#include "net/HttpClient.h"
#include "net/ListenerCountRequest.h"
#include "net/RadioResourceUpdate.h"
#include "platform/Paths.h"
#include "platform/SharedMemory.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"
#include "platform/gui/TrayIcon.h"
#include "playback/PlayStateLogic.h"
#include "playback/SystemPlayClock.h"
#include "storage/Config.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/Group.h"
#include "storage/MyFile.h"
#include "storage/Radio.h"
#include "storage/SqlWriteQueue.h"

namespace {

// The spectrum popup sits at this offset from the window's content corner.
constexpr Point kSpectrumOffset{45, 60};

// Keeps the separator: "a/b/radio" gives "a/b/". A bare name without any separator gives an empty
// string and a trace line.
std::u16string FolderOf(const std::u16string& path) {
    const size_t pos = path.find_last_of(u"/\\");
    if (pos == std::u16string::npos) {
        LX_TRACE("pos != tstring::npos (MainDlg)");
        return {};
    }
    return path.substr(0, pos + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifetime

CMainDlg::CMainDlg(std::u16string program_path) : CMainDlg(std::move(program_path), Options{}) {}

// A screenshot run is always offline, so it makes no network client, tray icon or listener poller.
// The three frames share browse_ui_, and the catalogue frame also gets radio_store_. They are made
// here so BindControls can bind them in OnInitDialog.
CMainDlg::CMainDlg(std::u16string program_path, Options options)
    : program_path_(std::move(program_path)), program_folder_(FolderOf(program_path_)), options_(options) {
    if (options_.screenshot) options_.offline = true;
    SetName(u"NormalMainPlayWnd");
    SetDialogBased(true);
    display_ = std::make_unique<CDisplayWnd>();
    radio_frame_ = std::make_unique<CRadioFrame>(radio_store_, browse_ui_);
    favourite_frame_ = std::make_unique<CMyFavoriteFrame>(browse_ui_);
    file_frame_ = std::make_unique<CFileListFrame>(browse_ui_);
    // A negative audio_output leaves the media player's output untouched.
    if (options_.audio_output >= 0) media_.SetAudioOutput(options_.audio_output);
}

// logic_ goes first, then the network singletons, the spectrum and the frames, and the host window
// last. After OnExit, logic_ and the frames are already gone, and ReleaseFrames skips null frames.
// The children are detached from a copy of m_children, so the walk is unaffected if SetParent
// edits the list.
CMainDlg::~CMainDlg() {
    logic_.reset();  // stops the speed test and waits for its worker
    GetListenerCountHandler::DestroyInstance();
    GetListenerCountEvent::DestroyAll();
    GetRadioResourceVersionEvent::DestroyAll();
    GetAllRadioResourceEvent::DestroyInstance();
    spectrum_.Destroy();
    ReleaseFrames();
    for (CControl* c : std::vector<CControl*>(m_children)) c->SetParent(nullptr);
    DestroyHostWindow();
}

// Each frame is detached before it is freed. Null frames are skipped, so a second call only resets
// empty pointers.
void CMainDlg::ReleaseFrames() {
    // The frames' edit boxes live in this window: they go before it does.
    for (CControl* frame : {static_cast<CControl*>(radio_frame_.get()), static_cast<CControl*>(favourite_frame_.get()),
                            static_cast<CControl*>(file_frame_.get())}) {
        if (frame) frame->SetParent(nullptr);
    }
    radio_frame_.reset();
    favourite_frame_.reset();
    file_frame_.reset();
}

// Centres the default-size window in the work area found for the point (0, 0). If that area is
// smaller than the window, the window is pinned to the area's corner instead of going negative. A
// screenshot run uses a virtual area of exactly the default size, so the window lands at (0, 0)
// with no title. On failure nothing is registered for other processes.
bool CMainDlg::Create(HWND owner) {
    // Centred on the free area of the screen.
    const Rect work = options_.screenshot ? Rect{0, 0, kDefaultWidth, kDefaultHeight} : GetWorkArea({0, 0});
    const Rect place{work.x + std::max(0, (work.width - kDefaultWidth) / 2),
                     work.y + std::max(0, (work.height - kDefaultHeight) / 2), kDefaultWidth, kDefaultHeight};
    const std::u16string_view title = options_.screenshot ? std::u16string_view() : std::u16string_view(kMainWindowTitle);
    if (!CreateHostWindow(owner, place, title, &CSkinLoader::Instance(), 0)) return false;
    // What a second copy and the companion application may post to us.
    if (!options_.screenshot) AcceptFromOtherProcesses(GetHwnd(), {kMsgRestore, kMsgCommandLine, WM_LX_STOP_REQUEST});
    return true;
}

// The spectrum is shown only after late initialisation, because PlaceSpectrum creates it there.
void CMainDlg::ShowMain() {
    if (NativeWindow* w = GetNativeWindow()) {
        if (w->IsMinimized()) w->Restore();
        w->Show(true);
    }
    if (late_initialised_) spectrum_.Show();
}

// ---------------------------------------------------------------------------------------------
// Initialisation

void CMainDlg::OnInitDialog() {
    if (!options_.screenshot) SetWindowTitle(GetHwnd(), kMainWindowTitle);
    // A failed load is only traced here; the window runs with whatever CConfig holds.
    try {
        CConfig::Instance().Load();
    } catch (const CppSQLite3Exception& e) {
        LX_TRACE(std::string("configuration not loaded, running with defaults: ") + e.what());
    }
    // Controls are bound before ShowTab and ShowSpeedTest use them. logic_ does not exist yet, so
    // ShowTab skips clearing the selection.
    BindControls();
    ShowTab(0);
    ShowSpeedTest(false);

    // Media notifications and the clock both target this window, which also serves the logic in
    // every view role.
    media_.SetNotifyWindow(GetHwnd());
    clock_ = std::make_unique<CSystemPlayClock>(GetHwnd());
    PlayViews views;
    views.display = display_.get();
    views.spectrum = &spectrum_;
    views.controls = this;
    views.record = this;
    views.tray = this;
    views.tips = this;
    views.trees = this;
    views.files = this;
    views.speedTest = this;
    logic_ = std::make_unique<CPlayStateLogic>(media_, views, *clock_);
    logic_->AttachStores(&last_play_, nullptr);
    // Recording and the position slider start off until the logic's views change them.
    EnableRecordButton(false);
    ShowPositionSlider(false);

    // The HTTP client singleton is made now unless offline; OnExit destroys it under the same
    // condition.
    if (!options_.offline) HttpClient::GetInstance();
    try {
        // A catalogue that cannot be read is traced and the window still opens.
        radio_store_.Load();
    } catch (const CppSQLite3Exception& e) {
        LX_TRACE(std::string("catalogue not loaded: ") + e.what());
    }
    favourite_frame_->Fill(CConfig::Instance().IsLoad, program_path_);
    file_frame_->Load();
    // The skin is loaded after every control carries its name, and LoadSkinProperties looks nodes
    // up by that name.
    LoadSkin();
    // Posted, not called, so late initialisation runs from the loop once the window is up.
    PostMessage(GetHwnd(), kMsgLateInit, 0, 0);
    // A screenshot run starts no writer thread.
    if (!options_.screenshot) SqlWriteQueue::Instance().StartWriter();
    LX_TRACE(u"initialised; program " + program_path_);
}

// Falls back once to default.zip when the configured skin fails; a configured default.zip that
// fails is not tried twice. transparentValue is clamped to 0..255 and inverted into an alpha: 55
// gives 200, and 300 gives 0. An ARGB of 0 applies no tone.
void CMainDlg::LoadSkin() {
    CConfig& config = CConfig::Instance();
    CSkinLoader& loader = CSkinLoader::Instance();
    const std::u16string folder = JoinPath(ResourceFolderOf(program_folder_), u"skin/");
    skin_loaded_ = loader.LoadSkin(folder + config.SkinName);
    if (!skin_loaded_ && config.SkinName != u"default.zip") {
        // A skin that went away must not leave the user with a bare window: the bundled one serves.
        LX_TRACE(u"skin " + config.SkinName + u" cannot be loaded; using default.zip");
        skin_loaded_ = loader.LoadSkin(folder + u"default.zip");
    }
    if (!skin_loaded_) LX_TRACE(u"no skin could be loaded from " + folder);
    if (config.Istransparent) SetGroupAlpha(static_cast<uint8_t>(255 - std::clamp(config.transparentValue, 0, 255)));
    if (config.ARGB != 0) loader.SetTone(static_cast<uint32_t>(config.ARGB));
}

// The base class applies its properties first. The background and separators are reset before the
// optional reads, so a skin without them gets 0 or nothing rather than the previous skin's values.
// The skin's Position only resizes the window and never moves it, and only for a positive size
// that differs from the current one.
void CMainDlg::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CWinCtrlImpl::LoadSkinProperties(loader, applyPosition, lookupMode);
    if (!loader) return;
    const CPropertyView node = loader->FindNode(this, GetName(), 0);
    background_.reset();
    if (!node.GetImage(u"WinBkImg", background_)) node.GetImage(u"PnlBkImg", background_);
    background_sep_x_ = background_sep_y_ = 0;
    node.GetInt(u"WinBkSepX", background_sep_x_);
    node.GetInt(u"WinBkSepY", background_sep_y_);
    Rect position{0, 0, kDefaultWidth, kDefaultHeight};
    if (applyPosition && node.GetRect(u"Position", position) && GetNativeWindow()) {
        const Rect g = GetNativeWindow()->Geometry();
        if (position.width > 0 && position.height > 0 && (g.width != position.width || g.height != position.height)) {
            GetNativeWindow()->SetGeometry({g.x, g.y, position.width, position.height});
        }
    }
    Invalidate();
}

// The names tie each control to its skin node. Controls with id 0 are recognised only by pointer
// in OnControlClick, and the slider's id is how OnSliderNotify tells it from the volume bar. The
// frame pointers must already exist, which the constructor ensures.
void CMainDlg::BindControls() {
    struct Binding {
        CControl* control;
        const char16_t* name;
        int id;
    } bindings[] = {
        {&title_, u"title", 0},
        {&logo_btn_, u"LogoBtn", 0},
        {&skin_btn_, u"SkinBtn", 0},
        {&minimize_btn_, u"MinimizeBtn", 0},
        {&close_btn_, u"CloseBtn", 0},
        {display_.get(), u"DisplayWnd", 0},
        {&progress_, u"Songprogress", cmd::kPositionSlider},
        {&pre_btn_, u"PreBtn", cmd::kPrevious},
        {&play_btn_, u"PlayBtn", 0},
        {&next_btn_, u"NextBtn", cmd::kNext},
        {&record_btn_, u"RecordBtn", cmd::kRecordButton},
        {&radio_tab_, u"RecommandBtn", 0},
        {&favourite_tab_, u"FavoriteBtn", 0},
        {&local_tab_, u"LocalBtn", 0},
        {radio_frame_.get(), u"RadioFrame", 0},
        {favourite_frame_.get(), u"FavoriteFrame", 0},
        {file_frame_.get(), u"FilelistFrame", 0},
        {&test_label_, u"CurTestRadioLabel", 0},
        {&stop_test_btn_, u"StopTestBtn", 0},
    };
    for (const Binding& b : bindings) {
        b.control->SetName(b.name);
        b.control->SetId(b.id);
        b.control->SetParent(this);
    }
    browse_ui_.SetOwner(GetHwnd());
    browse_ui_.SetScanCancel([this] { file_frame_->Logic().CancelFolderScan(); });
    title_.SetText(kMainWindowTitle);
    play_btn_.SetCheckable(true);
    record_btn_.SetCheckable(true);
    // Positions are percentages, matching SetPositionSlider.
    progress_.SetMax(100);
}

// Index 0 is the catalogue, 1 the favourites and 2 the local files; any other index gives null.
CDirectUIButton* CMainDlg::TabButton(int tab) {
    CDirectUIButton* buttons[] = {&radio_tab_, &favourite_tab_, &local_tab_};
    return tab >= 0 && tab < 3 ? buttons[tab] : nullptr;
}

// Same index order as TabButton.
CContainer* CMainDlg::TabFrame(int tab) {
    CContainer* frames[] = {radio_frame_.get(), favourite_frame_.get(), file_frame_.get()};
    return tab >= 0 && tab < 3 ? frames[tab] : nullptr;
}

// Runs late initialisation at once; the posted message later finds the flag set and returns.
void CMainDlg::RunLateInit() {
    if (late_initialised_) return;
    OnLateInit();
}

// The flag is set first, so a second call, from the posted message or RunLateInit, does nothing.
// Network parts start only when online, and the playback engine loads only outside screenshot
// runs. A screenshot run still applies the volume, mute, last item and tray, then stops before
// autoplay and auto-hide.
void CMainDlg::OnLateInit() {
    if (late_initialised_) return;
    late_initialised_ = true;
    LX_TRACE("late initialisation");
    CConfig& config = CConfig::Instance();
    if (!options_.offline) {
        listener_poster_ = std::make_unique<ListenerCountPoster>(GetHwnd());
        GetListenerCountHandler::Instance().SetReceiver(listener_poster_.get());
        GetListenerCountHandler::Instance().Start();
    }
    if (!options_.screenshot && !logic_->LateInit()) LX_TRACE("the playback engine could not be loaded; playing will fail");
    PlaceSpectrum();
    if (!options_.offline) {
        GetAllRadioResourceEvent::Instance().Handler().SetWindow(GetHwnd());
        RadioResourceUpdate::Request(this);
    }
    logic_->SetWindowVolume(config.Volume, true);
    logic_->SetWindowMute(config.Mutx != 0);
    try {
        last_play_.Load();
    } catch (const CppSQLite3Exception& e) {
        LX_TRACE(std::string("last played item not read: ") + e.what());
    }
    if (config.IsTray) AddTrayIcon();
    // Restored before autoplay, so PlayRequest finds the last item selected.
    RestoreLastPlayed();
    if (options_.screenshot) return;
    if (config.IsAutoPlay && logic_->GetSelectedItem()) logic_->PlayRequest();
    // Posted, so the window hides only after this initialisation has returned and the loop runs.
    if (config.IsAutoHide) PostMessage(GetHwnd(), mainmsg::kMinimise, 0, 0);
}

// The size comes from the skin's SpectrumDlg position, under either spelling, else 143 by 34. The
// screen position always uses the fixed offset, so the skin's x and y do not place it. The
// spectrum is created once; later calls only show it when the main window is visible.
void CMainDlg::PlaceSpectrum() {
    CSkinLoader& loader = CSkinLoader::Instance();
    Rect place{kSpectrumOffset.x, kSpectrumOffset.y, 143, 34};
    const CXmlNode window = loader.FindNode(this, GetName(), 0).Node();
    if (!window.IsEmpty()) {
        const CPropertyView holder(&loader, window.GetChildNode(u"SpectrumDlg"));
        Rect r;
        if (holder.GetRect(u"position", r) || holder.GetRect(u"Position", r)) place = r;
    }
    if (!spectrum_.IsCreated()) {
        const Rect g = GetNativeWindow() ? GetNativeWindow()->Geometry() : Rect{};
        // Window origin plus content origin plus offset: a window at (100, 200) with content at
        // (0, 0) puts the spectrum at (145, 260).
        const Rect screen{g.x + m_rect.x + kSpectrumOffset.x, g.y + m_rect.y + kSpectrumOffset.y, place.width,
                          place.height};
        spectrum_.Create(GetHwnd(), screen, &loader);
    }
    if (GetNativeWindow() && GetNativeWindow()->IsVisible()) spectrum_.Show();
}

// Only catalogue stations are found again. The group id is the part of groupPath before the first
// '|', and the station is matched by name among that group's direct children. Example: "12|7" with
// name X looks in group 12 for a station named X. A match switches to the catalogue tab first,
// because ShowTab clears the selection; no match leaves the selection alone.
void CMainDlg::RestoreLastPlayed() {
    const LastPlayRecord& record = last_play_.Record();
    if (record.name.empty()) return;
    TreeNode* found = nullptr;
    if (record.type == LastPlayRecord::kCatalogueStation) {
        // The ancestor path names the group; the station is the child of that name.
        const std::u16string& path = record.groupPath;
        const size_t bar = path.find(u'|');
        if (bar != std::u16string::npos) {
            if (Group* group = radio_store_.FindGroup(WToI(path.substr(0, bar)))) {
                for (TreeNode* c = group->GetFirstChild(); c; c = c->GetNext()) {
                    if (c->GetType() == TYPE_RADIO && c->GetName() == record.name) {
                        found = c;
                        break;
                    }
                }
            }
        }
        if (found) ShowTab(0);
    }
    if (found) logic_->SetSelectedItem(found);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CMainDlg::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The play-state logic sees every message first and may consume it. What is left goes to this
    // window's own numbers, then the application messages, then the base.
    LRESULT result = 0;
    if (logic_ && logic_->HandleMessage(msg, wParam, lParam, &result)) return result;
    switch (msg) {
    case kMsgRestore: OnRestoreMessage(wParam, lParam); return 0;
    case kMsgCommandLine: OnCommandLine(); return 0;
    case kMsgLateInit: OnLateInit(); return 0;
    case kMsgRadioResourceReady: OnRadioResourceReady(); return 0;
    case kMsgListenerCounts: OnListenerCounts(wParam, lParam); return 0;
    // wParam carries a tree node; only nodes that ListenerCountRequest recognises lead to a
    // request.
    case kMsgRequestListenerCounts: {
        ListenerCountRequest::Kind kind;
        if (ListenerCountRequest::ForNode(reinterpret_cast<const TreeNode*>(wParam), &kind)) {
            ListenerCountRequest::Request(kind.groupId, kind.type, kind.typeKey);
        }
        return 0;
    }
    case WM_LX_FOREGROUND:
        received_.push_back({msg, wParam, lParam, {}});
        LX_TRACE("come to the front");
        Restore();
        return 0;
    case WM_CLOSE: OnClose(); return 0;
    // Cancel is the full exit through OnExit. OK destroys the window and quits the loop with
    // kIdOk, and that code tells Application::Main how the window closed.
    case WM_COMMAND:
        if (LoWord(wParam) == kIdCancel) {
            OnExit();
        } else if (LoWord(wParam) == kIdOk) {
            DestroyHostWindow();
            PostQuitMessage(kIdOk);
        } else {
            OnCommand(static_cast<int>(LoWord(wParam)));
        }
        return 0;
    // The base sees the move first; the spectrum then follows at the same offset PlaceSpectrum
    // uses.
    case WM_MOVE:
        CWinCtrlImpl::WindowProc(hwnd, msg, wParam, lParam);
        if (spectrum_.IsCreated() && GetNativeWindow()) {
            const Rect g = GetNativeWindow()->Geometry();
            spectrum_.MoveTo({g.x + m_rect.x + kSpectrumOffset.x, g.y + m_rect.y + kSpectrumOffset.y});
        }
        return 0;
    default: break;
    }
    // Tried both here and in ProcessMessage, so an application message is handled whichever route
    // it takes.
    if (OnAppMessage(msg, wParam, lParam, result)) return result;
    const bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
                       msg == WM_RBUTTONDBLCLK;
    const bool key = msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE);
    // Leaving the window means deactivation (wParam WA_INACTIVE, 0) or loss of focus.
    const bool left = (msg == WM_ACTIVATE && wParam == 0) || msg == WM_KILLFOCUS;
    // Dismissing the tips does not consume the message; the base still gets it.
    if (press || key || left) {
        // Notices without a time limit go once the user does something in the player.
        tip_.Dismiss();
        connect_tip_.Dismiss();
    }
    return CWinCtrlImpl::WindowProc(hwnd, msg, wParam, lParam);
}

// A control's command is offered first to OnControlClick by pointer, then to OnCommand by id. When
// neither takes it, the base gets it, as it does the slider notifications after OnSliderNotify.
bool CMainDlg::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case DUI_INITDIALOG:
        OnInitDialog();
        result = 1;
        return true;
    case DUI_COMMAND: {
        auto* sender = reinterpret_cast<CControl*>(lParam);
        if (OnControlClick(sender) || OnCommand(static_cast<int>(LoWord(wParam)))) {
            result = 1;
            return true;
        }
        break;
    }
    case DUI_NOTIFY:
        OnSliderNotify(reinterpret_cast<const NotifyRecord*>(lParam));
        break;
    case DUI_RBUTTONUP:
        ShowMainMenu(GetCursorPos());
        result = 1;
        return true;
    case DUI_MOUSEWHEEL: {
        // The wheel reaches the focused root; over the display it sets the volume.
        const Rect g = GetNativeWindow() ? GetNativeWindow()->Geometry() : Rect{};
        const Point at = PointFromLParam(lParam);
        if (display_->GetRect().Contains(Point{at.x - g.x - m_rect.x, at.y - g.y - m_rect.y})) {
            SendControlMessage(display_.get(), msg, wParam, lParam);
            result = 1;
            return true;
        }
        break;
    }
    default:
        if (OnAppMessage(msg, wParam, lParam, result)) return true;
        break;
    }
    return CWinCtrlImpl::ProcessMessage(msg, wParam, lParam, result);
}

// result is reset to 0 first, so a handled message answers 0 unless it sets result. Unknown
// messages return false and leave result at 0.
bool CMainDlg::OnAppMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (msg) {
    case mainmsg::kPlayItem: PlayItem(reinterpret_cast<TreeNode*>(wParam)); return true;
    case mainmsg::kAddFavourite:
        result = SendControlMessage(favourite_frame_.get(), msg, wParam, lParam);
        return true;
    case mainmsg::kItemSelected:
        // Groups are not selectable; a null item or a group leaves the selection as it was.
        if (auto* item = reinterpret_cast<TreeNode*>(wParam); item && item->GetType() != TYPE_GROUP) {
            logic_->SetSelectedItem(item);
        }
        return true;
    case mainmsg::kToggleMute: logic_->ToggleMute(); return true;
    case mainmsg::kWheelVolume:
        // wParam is read as signed. Any positive count makes one step up, and zero or a negative
        // count one step down, whatever the size.
        if (static_cast<intptr_t>(wParam) > 0) {
            logic_->VolumeUp();
        } else {
            logic_->VolumeDown();
        }
        return true;
    case mainmsg::kMinimise: Minimise(); return true;
    case mainmsg::kOpacity:
        // lParam 0 means wParam holds the alpha, of which only the low 8 bits count; any other
        // lParam restores full opacity.
        SetGroupAlpha(lParam == 0 ? static_cast<uint8_t>(wParam) : 255);
        return true;
    // The logic's answer becomes the result, 1 for true and 0 for false.
    case WM_LX_ITEM_REMOVING: result = logic_->OnItemRemoving(reinterpret_cast<TreeNode*>(wParam)) ? 1 : 0; return true;
    default: return false;
    }
}

// The same message carries tray mouse events and a later copy's restore request (lParam
// kRestoreRequest). TrayClickAction maps them, using the single-click setting, to restore, restore
// with the menu, or nothing.
void CMainDlg::OnRestoreMessage(WPARAM wParam, LPARAM lParam) {
    received_.push_back({kMsgRestore, wParam, lParam, {}});
    LX_TRACE(Format(u"6025 (%u, %d): %s", static_cast<uint32_t>(wParam), static_cast<int>(lParam),
                    lParam == kRestoreRequest ? u"restore and come to the front" : u"tray notification"));
    switch (TrayClickAction(lParam, CConfig::Instance().IsOnlyClick != 0)) {
    case TrayAction::Restore: Restore(); break;
    case TrayAction::Menu: {
        Restore();
        ShowMainMenu(GetCursorPos());
        break;
    }
    case TrayAction::None: break;
    }
}

// Opens the block by name, whether this copy wrote it at start or a later copy did. If it cannot
// be opened, the text stays empty and an entry is still recorded. The paths are only recorded in
// received_ and traced here.
void CMainDlg::OnCommandLine() {
    SharedMemory block;
    std::u16string text;
    if (block.Open(kMappingName, kMappingBytes)) {
        text = ReadHandOff(block.data(), block.size());
    } else {
        LX_TRACE("5032: the command-line block cannot be opened");
    }
    Received r{kMsgCommandLine, 0, 0, SplitHandOff(text)};
    LX_TRACE(Format(u"5032 (0, 0): %d path(s)", static_cast<int>(r.paths.size())));
    for (const auto& p : r.paths) LX_TRACE(u"5032 path: " + p);
    received_.push_back(std::move(r));
}

void CMainDlg::OnNewRadioResourceVersion(const RadioResourceVersionInfo& info) {
    RadioResourceUpdate::StartPackageDownload(info);
}

// The store is reloaded through the callback. A reload that throws is caught and traced, so the
// window keeps running.
void CMainDlg::OnRadioResourceReady() {
    const bool imported = RadioResourceUpdate::ImportDownloadedPackage(radio_store_, [this] {
        try {
            radio_store_.Load();
        } catch (const CppSQLite3Exception& e) {
            LX_TRACE(std::string("catalogue not reloaded: ") + e.what());
        }
    });
    LX_TRACE(imported ? "5038: downloaded package imported" : "5038: downloaded package incomplete, not imported");
}

// Takes the results stored under wParam, so each batch is taken once; lParam names the group.
// Offline there is no poster and the message is ignored. The counts are only traced.
void CMainDlg::OnListenerCounts(WPARAM wParam, LPARAM lParam) {
    const std::unique_ptr<ListenerCountResults> results =
        listener_poster_ ? listener_poster_->Take(wParam) : nullptr;
    if (!results) return;
    LX_TRACE(Format(u"5046: %d listener count(s) for group %d", static_cast<int>(results->size()),
                    static_cast<int>(lParam)));
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CMainDlg::OnControlClick(CControl* sender) {
    // Returns true for every known control, so ProcessMessage does not also pass the control's id
    // to OnCommand.
    if (sender == &play_btn_) {
        logic_->PlayButtonClick();
    } else if (sender == &pre_btn_) {
        logic_->Previous();
    } else if (sender == &next_btn_) {
        logic_->Next();
    } else if (sender == &record_btn_) {
        logic_->RecordCommand();
    } else if (sender == &minimize_btn_) {
        Minimise();
    } else if (sender == &close_btn_) {
        // Posted, so the close button takes the same WM_CLOSE path as any other close: ask,
        // minimise or exit.
        PostMessage(GetHwnd(), WM_CLOSE, 0, 0);
    } else if (sender == &radio_tab_) {
        ShowTab(0);
    } else if (sender == &favourite_tab_) {
        ShowTab(1);
    } else if (sender == &local_tab_) {
        ShowTab(2);
    } else if (sender == &logo_btn_) {
        if (GetNativeWindow()) {
            const Rect r = logo_btn_.GetRectInHost();
            const Rect g = GetNativeWindow()->Geometry();
            // Opens the menu at the logo's centre in screen terms: window origin plus content
            // origin plus the button's place in the host plus half its size.
            ShowMainMenu({g.x + m_rect.x + r.x + r.width / 2, g.y + m_rect.y + r.y + r.height / 2});
        }
    } else if (sender == &stop_test_btn_) {
        logic_->StopSpeedTest();
    } else {
        return false;
    }
    return true;
}

void CMainDlg::PlayItem(TreeNode* item) {
    if (!item) return;
    // The recent list takes what was played, except its own entries.
    const TreeNode* parent = item->GetParent();
    // An item is in the recent list when its parent is a root named 最近收听; playing from there does
    // not add it again.
    const bool in_recent = parent && !parent->GetParent() && parent->GetName() == u"最近收听";
    logic_->SetSelectedItem(item);
    if (!in_recent) radio_frame_->AddToRecent(item);
    logic_->PlayItemRequest(item);
    MarkPlaying(item);
}

void CMainDlg::MarkPlaying(const TreeNode* item) {
    // Every frame is told, whichever panel holds the item.
    radio_frame_->SetPlaying(item);
    favourite_frame_->SetPlaying(item);
    file_frame_->SetPlaying(item);
}

void CMainDlg::OnSliderNotify(const NotifyRecord* record) {
    // Only slide-bar notifications are read, and the record is cast to its slide form only after
    // its code has been checked.
    if (!record || record->code != CDirectUISlideBar::kNotifyCode) return;
    const auto* slide = static_cast<const SlideNotifyRecord*>(record);
    if (record->id == cmd::kPositionSlider) {
        logic_->OnPositionSlider(slide->kind, slide->position);
    } else if (record->id == cmd::kVolumeBar) {
        logic_->SetWindowVolume(slide->position, false);
    }
}

bool CMainDlg::OnCommand(int id) {
    // Hot keys arrive as kHotKeyBase plus the row, up to the configured capacity. HotKeyActionOf
    // maps the id using the configured count, and several actions re-enter OnCommand with the
    // matching menu id. None and Search are consumed without effect.
    if (id >= cmd::kHotKeyBase && id < cmd::kHotKeyBase + CConfig::kHotKeyCapacity) {
        switch (HotKeyActionOf(id, CConfig::Instance().hotkey_count)) {
        case HotKeyAction::None: return true;
        case HotKeyAction::Settings: return OnCommand(cmd::kSettings);
        case HotKeyAction::PlayButton: logic_->PlayButtonClick(); return true;
        case HotKeyAction::Next: logic_->Next(); return true;
        case HotKeyAction::Previous: logic_->Previous(); return true;
        case HotKeyAction::Stop: logic_->StopRequest(); return true;
        case HotKeyAction::CycleTab: return OnCommand(cmd::kCycleTab);
        case HotKeyAction::VolumeUp: logic_->VolumeUp(); return true;
        case HotKeyAction::VolumeDown: logic_->VolumeDown(); return true;
        case HotKeyAction::Mute: logic_->ToggleMute(); return true;
        case HotKeyAction::AddFiles: return OnCommand(cmd::kOpenFiles);
        case HotKeyAction::Search: return true;
        }
    }
    switch (id) {
    case cmd::kSpeedTest: logic_->StartSpeedTest(); return true;
    // Tabs cycle 0, 1, 2, 0: from tab 2, (2 + 1) % 3 gives 0.
    case cmd::kCycleTab: ShowTab((current_tab_ + 1) % 3); return true;
    case cmd::kRecord:
    case cmd::kStartRecord:
    // The record entry and the menu's start and stop all toggle through RecordCommand; the menu's
    // enabling keeps start and stop apart.
    case cmd::kStopRecord: logic_->RecordCommand(); return true;
    case cmd::kOpenFiles:
    // Opening files or a folder only switches to the local files tab here.
    case cmd::kOpenFolder: ShowTab(2); return true;
    case cmd::kMute: logic_->ToggleMute(); return true;
    case cmd::kVolumeUp: logic_->VolumeUp(); return true;
    case cmd::kVolumeDown: logic_->VolumeDown(); return true;
    case cmd::kNextItem: logic_->Next(); return true;
    case cmd::kPlay: logic_->PlayRequest(); return true;
    case cmd::kPause: logic_->PauseRequest(); return true;
    case cmd::kStop: logic_->StopRequest(); return true;
    case cmd::kPreviousItem: logic_->Previous(); return true;
    case cmd::kTopmost: ToggleTopmost(); return true;
    case cmd::kHide: Minimise(); return true;
    // Posted as WM_COMMAND with kIdCancel, so it reaches OnExit through WindowProc on a later turn
    // of the loop.
    case cmd::kExit: PostMessage(GetHwnd(), WM_COMMAND, kIdCancel, 0); return true;
    case cmd::kAbout: CAboutDlg().DoModal(GetHwnd()); return true;
    case cmd::kOpenAddress: OpenAddress(); return true;
    default: return false;
    }
}

// The menu is built once; each call then refreshes its checks and enabled states from the
// configuration, the record button and what is playing. Submenus are inserted at 0, 2, 3 and 4
// around 录音计划, which is appended at 1, giving 录音机, 录音计划, 播放, 播放控制, 定时关机, then a separator and the
// rest.
void CMainDlg::PrepareMainMenu() {
    if (!menu_) {
        menu_ = std::make_unique<CDirectUIPopMenu>();
        menu_->SetName(u"Menu");
        auto recorder = menu_->CreateSubMenu();
        recorder->AppendItem(cmd::kStartRecord, u"开始录音");
        recorder->AppendItem(cmd::kStopRecord, u"结束录音");
        auto play = menu_->CreateSubMenu();
        play->AppendItem(cmd::kOpenFiles, u"打开文件");
        play->AppendItem(cmd::kOpenFolder, u"打开文件夹");
        play->AppendItem(cmd::kOpenAddress, u"打开网址");
        auto control = menu_->CreateSubMenu();
        const std::pair<int, const char16_t*> controls[] = {
            {cmd::kMute, u"静音"},   {cmd::kVolumeUp, u"增大音量"}, {cmd::kVolumeDown, u"减小音量"},
            {cmd::kNextItem, u"下一个"}, {cmd::kPlay, u"播放"},     {cmd::kPause, u"暂停"},
            {cmd::kStop, u"停止"},   {cmd::kPreviousItem, u"上一个"}};
        for (const auto& [id, text] : controls) control->AppendItem(static_cast<uint16_t>(id), text);
        auto shutdown = menu_->CreateSubMenu();
        shutdown->AppendItem(cmd::kShutdownDialog, u"设置自动关机");
        shutdown->AppendItem(cmd::kShutdownNow, u"执行自动关机");
        menu_->InsertSubMenu(0, std::move(recorder), u"录音机");
        menu_->AppendItem(cmd::kRecordPlans, u"录音计划");
        menu_->InsertSubMenu(2, std::move(play), u"播放");
        menu_->InsertSubMenu(3, std::move(control), u"播放控制");
        menu_->InsertSubMenu(4, std::move(shutdown), u"定时关机");
        menu_->AppendSeparator();
        const std::pair<int, const char16_t*> rest[] = {
            {cmd::kTopmost, u"总在最前端"}, {cmd::kProxy, u"启用代理"}, {cmd::kSettings, u"参数设置"},
            {cmd::kFeedback, u"意见反馈"},  {cmd::kAbout, u"关于"},     {cmd::kHide, u"隐藏"},
            {cmd::kExit, u"退出"}};
        for (const auto& [id, text] : rest) menu_->AppendItem(static_cast<uint16_t>(id), text);
    }
    const CConfig& config = CConfig::Instance();
    const ProxySetting& proxy = config.proxy;
    // The proxy item is usable when a type is set and either an address is given or the type is
    // neither 1 nor 2. Example: type 1 with no address greys it, and type 3 with no address leaves
    // it on.
    const bool proxy_set = proxy.proxy_type != 0 && (!proxy.proxy_addr.empty() || (proxy.proxy_type != 1 && proxy.proxy_type != 2));
    menu_->EnableItem(cmd::kProxy, proxy_set);
    menu_->CheckItem(cmd::kProxy, config.IsUseProxy != 0);
    menu_->CheckItem(cmd::kTopmost, topmost_);
    // Start is enabled only when recording is possible and off, and stop only when it is on.
    const bool can_record = record_btn_.IsEnabled();
    const bool recording = record_btn_.IsChecked();
    menu_->EnableItem(cmd::kStartRecord, can_record && !recording);
    menu_->EnableItem(cmd::kStopRecord, can_record && recording);
    const TreeNode* current = media_.GetCurrentItem();
    // The current item overrides these rules. A station allows recording but not pause, and a file
    // allows pause but not recording. With nothing current, the button-based rules stand.
    if (current && current->GetType() == TYPE_RADIO) {
        menu_->EnableItem(cmd::kPause, false);
        menu_->EnableItem(cmd::kStartRecord, true);
    } else if (current && current->GetType() == TYPE_FILE) {
        menu_->EnableItem(cmd::kPause, true);
        menu_->EnableItem(cmd::kStartRecord, false);
    }
    // What this player does not offer yet stays visible but greyed.
    for (int id : {cmd::kRecordPlans, cmd::kShutdownDialog, cmd::kShutdownNow, cmd::kSettings, cmd::kFeedback}) {
        menu_->EnableItem(static_cast<uint16_t>(id), false);
    }
}

// An id of 0 means nothing was chosen; any other id goes through OnCommand like every command.
void CMainDlg::ShowMainMenu(Point screen) {
    PrepareMainMenu();
    const uint16_t id = menu_->TrackPopup(screen.x, screen.y, CDirectUIPopMenu::kReturnCommand, this,
                                          &CSkinLoader::Instance());
    if (id != 0) OnCommand(id);
}

// An empty optional (the dialog was cancelled) does nothing. Otherwise the catalogue tab is shown
// before the play request.
void CMainDlg::OpenAddress() {
    const std::optional<std::u16string> address = COpenAddressDlg().Ask(GetHwnd());
    if (!address) return;
    if (current_tab_ != 0) ShowTab(0);
    // The station is named after its address; it lives as long as the window unless a list takes it.
    auto station = std::make_unique<CRadio>(*address, *address, u"", u"", u"", u"", u"", u"", u"", u"", 0, 0, 0);
    TreeNode* item = station.get();
    typed_stations_.push_back(std::move(station));
    logic_->PlayItemRequest(item);
}

// Out-of-range indices are ignored. Otherwise every tab is deselected and hidden, the selection is
// cleared, and only the chosen tab is shown, so any selection must be made after this call.
void CMainDlg::ShowTab(int tab) {
    if (tab < 0 || tab > 2) return;
    for (int t = 0; t < 3; ++t) {
        TabButton(t)->SetSelected(false);
        TabFrame(t)->SetVisible(false);
    }
    if (logic_) logic_->SetSelectedItem(nullptr);
    TabButton(tab)->SetSelected(true);
    TabFrame(tab)->SetVisible(true);
    current_tab_ = tab;
}

// The dialog appears only while IsCloseTip is set, and only then does DecideClose get its answer,
// else null. Any action other than Exit or Minimise leaves the window as it is.
void CMainDlg::OnClose() {
    CConfig& config = CConfig::Instance();
    CloseDialogAnswer answer;
    if (config.IsCloseTip) answer = CCloseDlg(config.IsClose != 0).Ask(GetHwnd());
    const CloseAction action = DecideClose(config.IsClose, config.IsCloseTip, config.IsCloseTip ? &answer : nullptr);
    if (action == CloseAction::Exit) {
        OnExit();
    } else if (action == CloseAction::Minimise) {
        Minimise();
    }
}

// Hides to the tray only when the tray setting is on and the icon can be added, which never
// happens offline; otherwise the window is minimised.
void CMainDlg::Minimise() {
    NativeWindow* w = GetNativeWindow();
    if (!w) return;
    if (CConfig::Instance().IsTray && AddTrayIcon()) {
        w->Hide();
        spectrum_.Hide();
    } else {
        // Without a tray there would be no way back from a hidden window.
        w->Minimize();
    }
}

// Shows and focuses the window, and shows the spectrum once it exists.
void CMainDlg::Restore() {
    NativeWindow* w = GetNativeWindow();
    if (!w) return;
    if (w->IsMinimized()) w->Restore();
    w->Show(true);
    if (spectrum_.IsCreated()) spectrum_.Show();
    w->SetFocus();
}

// topmost_ tracks the flag this window set, and the menu's check mark reads it.
void CMainDlg::ToggleTopmost() {
    NativeWindow* w = GetNativeWindow();
    if (!w) return;
    topmost_ = !topmost_;
    w->SetFlags(topmost_ ? (w->Flags() | NativeWindow::kTopmost) : (w->Flags() & ~NativeWindow::kTopmost));
}

// ---------------------------------------------------------------------------------------------
// Views of the play-state logic

void CMainDlg::SetPlayButtonPlaying(bool playing) { play_btn_.SetChecked(playing); }
void CMainDlg::SetPositionSlider(int percent) { progress_.SetPos(percent); }
void CMainDlg::EnablePositionSlider(bool enable) { progress_.SetEnabled(enable); }
void CMainDlg::ShowPositionSlider(bool show) { progress_.SetVisible(show); }
void CMainDlg::EnableRecordButton(bool enable) { record_btn_.SetEnabled(enable); }
// The display's record picture follows the button's pressed state.
void CMainDlg::SetRecordPressed(bool pressed) {
    record_btn_.SetChecked(pressed);
    display_->ShowRecordPicture(pressed);
}

// The icon is added once and the success is remembered, so later calls return that state without
// adding it again. Its callback message is kMsgRestore, which is why tray clicks arrive in
// OnRestoreMessage. Offline there is never an icon.
bool CMainDlg::AddTrayIcon() {
    if (options_.offline) return false;
    NotifyIconData data{GetHwnd(), kTrayIconId, NIF_MESSAGE | NIF_ICON | NIF_TIP, kMsgRestore, nullptr, tray_tip_};
    if (!tray_added_) tray_added_ = ShellNotifyIcon(NIM_ADD, data);
    if (!tray_added_) LX_TRACE("the desktop shows no tray icons");
    return tray_added_;
}

// Does nothing when no icon was added, so OnExit can call it whatever the tray setting.
void CMainDlg::RemoveTrayIcon() {
    if (!tray_added_) return;
    ShellNotifyIcon(NIM_DELETE, NotifyIconData{GetHwnd(), kTrayIconId, 0, 0, nullptr, {}});
    tray_added_ = false;
}

// The text is kept even without an icon, and AddTrayIcon uses it when it adds one later.
void CMainDlg::SetTrayTip(const std::u16string& text) {
    tray_tip_ = text;
    if (tray_added_) ShellNotifyIcon(NIM_MODIFY, NotifyIconData{GetHwnd(), kTrayIconId, NIF_TIP, 0, nullptr, text});
}

// True only when the setting is on and the icon was really added.
bool CMainDlg::IsTrayEnabled() const { return CConfig::Instance().IsTray != 0 && tray_added_; }

// Uses the work area found for the window's centre point.
Rect CMainDlg::WorkArea() const {
    const Rect g = GetNativeWindow() ? GetNativeWindow()->Geometry() : Rect{};
    return GetWorkArea({g.x + g.width / 2, g.y + g.height / 2});
}

// Notices are always traced, but they are not shown in screenshot runs.
void CMainDlg::ShowTip(const std::u16string& text, int seconds, const std::u16string& title) {
    LX_TRACE(u"notice: " + text);
    if (options_.screenshot) return;
    tip_.Show(text, seconds, title, nullptr, WorkArea());
}

void CMainDlg::ShowConnectTip(const std::u16string& text, int seconds) {
    LX_TRACE(u"notice: " + text);
    if (options_.screenshot) return;
    // 4 right and 6 down from the tray icon's corner, then 120 left and 79 up.
    Rect icon;
    FindTrayIconRect(GetHwnd(), kTrayIconId, &icon);
    // Example: an icon corner at (1800, 1050) puts the notice at (1684, 977).
    const Point at{icon.x + 4 - 120, icon.y + 6 - 79};
    connect_tip_.Show(text, seconds, {}, &at, WorkArea());
}

void CMainDlg::ShowSpeedTest(bool show) {
    test_label_.SetVisible(show);
    stop_test_btn_.SetVisible(show);
}

void CMainDlg::SetSpeedTestText(const std::u16string& text) { test_label_.SetText(text); }

void CMainDlg::SetCatalogueSpeed(CRadio* station, int speed_ms) { radio_frame_->ApplySpeed(station, speed_ms); }

// Only a favourite that is a station gets the speed; a name matching nothing, or matching a
// non-station, does nothing.
void CMainDlg::SetFavouriteSpeed(const std::u16string& name, int speed_ms) {
    if (TreeNode* f = favourite_frame_->FindFavouriteByName(name); f && f->GetType() == TYPE_RADIO) {
        favourite_frame_->ApplySpeed(static_cast<CRadio*>(f), speed_ms);
    }
}

bool CMainDlg::InFavourites(const std::u16string& name) const { return favourite_frame_->FindFavouriteByName(name); }

void CMainDlg::SelectStation(TreeNode* station, bool favourites) {
    if (favourites) {
        favourite_frame_->SelectNode(station);
    } else {
        radio_frame_->SelectNode(station);
    }
}

TreeNode* CMainDlg::CatalogueSelection() const { return radio_frame_->Logic().Current(); }

TreeNode* CMainDlg::CatalogueFirst() const { return radio_store_.First(); }

void CMainDlg::SelectFile(TreeNode* file) { file_frame_->SelectNode(file); }

bool CMainDlg::AddToFirstGroup(MyFile* file) {
    // Without a group the panel would refuse the file and delete it, while the caller still holds it.
    std::vector<Group*> groups;
    // Returns false without involving the panel when it has no groups; otherwise the panel's
    // answer.
    if (file_frame_->GetGroups(groups) == 0) return false;
    return file_frame_->AddFileNode(file, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Painting and pictures

void CMainDlg::Draw(Graphics& g) {
    // Paints the skin background over the whole client area using its separators, or a flat fill
    // when the skin gave no usable image.
    const Rect all = GetClientRect();
    if (!first_frame_traced_ && GetNativeWindow() && GetNativeWindow()->IsVisible()) {
        first_frame_traced_ = true;  // the start-up benchmark waits for this line
        LX_TRACE("first frame painted");
    }
    if (background_ && background_->Width() > 0) {
        DrawImage(g, all, background_.get(), background_sep_x_, background_sep_y_);
    } else {
        FillRect(g, all, 0xFFF4F6F8u);  // no skin: a plain light window, never a black one
    }
}

bool CMainDlg::OpenMainMenuForPicture() { return false; }

// Forces a full repaint, copies the window's surface into a fresh canvas, then paints the
// spectrum's own surface over it at the live offset. Returns null while the window has no surface.
std::unique_ptr<Bitmap> CMainDlg::RenderPicture() {
    InvalidateWindowRect(GetClientRect());
    UpdateWindow();
    const Surface* surface = GetSurface();
    if (!surface || surface->Width() <= 0) return nullptr;
    Surface canvas(surface->Width(), surface->Height());
    {
        // Scoped so the Graphics ends before ToBitmap reads the canvas.
        Graphics g(canvas);
        const Rect all{0, 0, surface->Width(), surface->Height()};
        g.DrawSurface(*surface, all, all);
        if (spectrum_.IsCreated()) {
            spectrum_.InvalidateWindowRect(spectrum_.GetClientRect());
            spectrum_.UpdateWindow();
            if (const Surface* s = spectrum_.GetSurface()) {
                const Rect src{0, 0, s->Width(), s->Height()};
                // Content origin plus spectrum offset: content at (0, 0) puts the spectrum at (45,
                // 60).
                g.DrawSurface(*s, src.Offset(m_rect.x + kSpectrumOffset.x, m_rect.y + kSpectrumOffset.y), src);
            }
        }
    }
    return canvas.ToBitmap();
}

// ---------------------------------------------------------------------------------------------
// Exit

void CMainDlg::OnExit() {
    // exiting_ makes a second request do nothing; the menu, the close dialog and Cancel can all
    // lead here. Visible parts are hidden and closed first, then playback stops and the tray icon
    // goes. The configuration is saved, except in screenshot runs, and the network client ends.
    // The logic is freed before the frames, and the window is destroyed before the loop is told to
    // quit.
    if (exiting_) return;
    exiting_ = true;
    LX_TRACE("exit");
    if (GetNativeWindow()) GetNativeWindow()->Hide();
    spectrum_.Hide();
    tip_.Close();
    connect_tip_.Close();
    if (logic_) logic_->StopRequest();
    RemoveTrayIcon();
    // A failed save is only traced, and the exit goes on.
    if (!options_.screenshot && !CConfig::Instance().Save()) {
        LX_TRACE("configuration not saved: the stored settings cannot be read");
    }
    // The same online condition as the creation in OnInitDialog.
    if (!options_.offline) HttpClient::DestroyInstance();
    spectrum_.Destroy();
    logic_.reset();  // nothing plays any more; the frames' items may go
    ReleaseFrames();
    DestroyHostWindow();
    // kIdCancel becomes the loop's exit code, which Application::Main counts as a normal end.
    PostQuitMessage(kIdCancel);
}
