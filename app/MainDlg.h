// The main window "洛新收音机": a skinned host ("NormalMainPlayWnd") that binds the skin's named
// controls, owns the playback controller and its play-state logic (and implements the logic's
// views), the display, the spectrum popup and the catalogue, and turns clicks, menu commands,
// hot keys, tray clicks and messages into operations. Life: Create (initialisation), 5056 (late
// initialisation), running, the exit command (IDCANCEL / "退出" / SIGTERM), destruction.
// Threading: user-interface thread only; workers reach it by posted or sent messages.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "directui/Button.h"
#include "directui/Frame.h"
#include "directui/Label.h"
#include "directui/PopMenu.h"
#include "directui/SlideBar.h"
#include "directui/WinCtrlImpl.h"
#include "app/TipWnd.h"
#include "browse/FileListFrame.h"
#include "browse/MyFavoriteFrame.h"
#include "browse/PlatformBrowseUi.h"
#include "browse/RadioFrame.h"
#include "display/SpectrumDlg.h"
#include "net/GetAllRadioResourceHandler.h"
#include "net/IGetRadioResourceVersion.h"
#include "net/ListenerCountPoster.h"
#include "platform/Message.h"
#include "playback/Media.h"
#include "playback/PlayViews.h"
#include "storage/LastPlayStore.h"
#include "storage/RadioManagement.h"

class CPlayStateLogic;
class CDisplayWnd;
class IPlayClock;

inline constexpr char16_t kMainWindowTitle[] = u"洛新收音机";

class CMainDlg : public CWinCtrlImpl,
                 public IGetRadioResourceVersion,
                 public IPlayControls,
                 public IRecordButton,
                 public ITrayTip,
                 public ITipWindows,
                 public IStationTrees,
                 public IFilePanel,
                 public ISpeedTestView {
public:
    static constexpr UINT kMsgRestore = 6025;        // tray callback; wParam 0, lParam 24 from a second copy
    static constexpr UINT kMsgCommandLine = 5032;    // files waiting in the shared block
    static constexpr UINT kMsgLateInit = 5056;       // posted to itself at the end of initialisation
    static constexpr UINT kMsgRadioResourceReady = WM_RADIO_RESOURCE_READY;  // 5038: downloaded package unpacked
    static constexpr UINT kMsgRequestListenerCounts = 5044;  // wParam: the catalogue node
    static constexpr UINT kMsgListenerCounts = WM_LISTENER_COUNTS;  // 5046: wParam results (ours to free)
    static constexpr LPARAM kRestoreRequest = 24;
    static constexpr UINT kTrayIconId = 128;  // the window icon's resource number
    static constexpr UINT kIdOk = 1;
    static constexpr UINT kIdCancel = 2;
    // Size of the window when the skin gives none.
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 640;

    struct Options {
        // A picture of the window, not a player: no title others could find, no engine, no
        // network, no tray, nothing saved.
        bool screenshot = false;
        // A player that talks to no web service and shows no tray icon (tests).
        bool offline = false;
        // Engine output (LXOUTPUT_*); tests choose the null output.
        int audio_output = -1;
    };

    // One message as the window understood it (for the start-up tests and the log).
    struct Received {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        std::vector<std::u16string> paths;  // 5032: the pieces read from the shared block
    };

    explicit CMainDlg(std::u16string program_path);
    CMainDlg(std::u16string program_path, Options options);
    ~CMainDlg() override;
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    // Creates the window (hidden, owned by `owner`) and runs its initialisation; false on failure.
    bool Create(HWND owner);
    // Shows the window as the start-up asks (restores a minimised one).
    void ShowMain();
    HWND hwnd() const { return GetHwnd(); }
    const std::u16string& program_path() const { return program_path_; }
    const std::u16string& program_folder() const { return program_folder_; }
    bool late_initialised() const { return late_initialised_; }
    const std::vector<Received>& received() const { return received_; }
    // Whether the skin package loaded (else the window shows its plain fallback).
    bool skin_loaded() const { return skin_loaded_; }
    int current_tab() const { return current_tab_; }

    // Late initialisation now instead of from the posted 5056 (the screenshot needs it at once).
    void RunLateInit();
    // Shows tab 0 (catalogue), 1 (favourites) or 2 (local files).
    void ShowTab(int tab);
    // Opens the main menu below the logo button without waiting for a choice (pictures only);
    // false when there is no menu to show.
    bool OpenMainMenuForPicture();
    // Paints everything dirty now and copies the window (and the spectrum popup over it) into
    // a picture; null when the window has no surface.
    std::unique_ptr<Bitmap> RenderPicture();

    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    // Also takes the window's background and size from its skin node.
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;

    // The package query service has a newer package: download it.
    void OnNewRadioResourceVersion(const RadioResourceVersionInfo& info) override;
    CRadioManagement& radio_store() { return radio_store_; }
    CPlayStateLogic* logic() { return logic_.get(); }
    CDisplayWnd* display() { return display_.get(); }
    CSpectrumDlg& spectrum() { return spectrum_; }
    CRadioFrame& radio_frame() { return *radio_frame_; }
    CFileListFrame& file_frame() { return *file_frame_; }
    CTipWnd& tip() { return tip_; }
    CMedia& media() { return media_; }
    const CDirectUIButton& play_button() const { return play_btn_; }
    const CDirectUIButton& record_button() const { return record_btn_; }
    const CDirectUISlideBar& position_slider() const { return progress_; }
    CTipWnd& connect_tip() { return connect_tip_; }
    // Where notices appear when nothing else places them: the area the window's screen offers.
    Rect WorkArea() const;

    // IPlayControls
    void SetPlayButtonPlaying(bool playing) override;
    void SetPositionSlider(int percent) override;
    void EnablePositionSlider(bool enable) override;
    void ShowPositionSlider(bool show) override;
    // IRecordButton
    void EnableRecordButton(bool enable) override;
    void SetRecordPressed(bool pressed) override;
    // ITrayTip
    void SetTrayTip(const std::u16string& text) override;
    bool IsTrayEnabled() const override;
    // ITipWindows
    void ShowTip(const std::u16string& text, int seconds, const std::u16string& title) override;
    void ShowConnectTip(const std::u16string& text, int seconds) override;
    // IStationTrees
    void SetCatalogueSpeed(CRadio* station, int speed_ms) override;
    void SetFavouriteSpeed(const std::u16string& name, int speed_ms) override;
    bool InFavourites(const std::u16string& name) const override;
    void SelectStation(TreeNode* station, bool favourites) override;
    TreeNode* CatalogueSelection() const override;
    TreeNode* CatalogueFirst() const override;
    // IFilePanel
    void SelectFile(TreeNode* file) override;
    bool AddToFirstGroup(MyFile* file) override;
    void ShowLocalTab() override { ShowTab(2); }
    // ISpeedTestView
    void ShowSpeedTest(bool show) override;
    void SetSpeedTestText(const std::u16string& text) override;

    // The tray's tip as last set (tests and the log).
    const std::u16string& tray_tip() const { return tray_tip_; }

private:
    // Initialisation (the dialog's WM_INITDIALOG): configuration, skin, controls, logic, 5056.
    void OnInitDialog();
    void OnLateInit();
    void LoadSkin();
    void BindControls();
    void PlaceSpectrum();
    void RestoreLastPlayed();
    void OnRestoreMessage(WPARAM wParam, LPARAM lParam);
    void OnCommandLine();
    void OnRadioResourceReady();
    void OnListenerCounts(WPARAM wParam, LPARAM lParam);
    // A click or a menu/hot-key command by id; true when it was one of ours.
    bool OnCommand(int id);
    // A click on a bound control.
    bool OnControlClick(CControl* sender);
    // Messages both posted and sent as control notifications (trees, display, skin window).
    bool OnAppMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnClose();
    void Minimise();
    void Restore();
    void ToggleTopmost();
    // Builds the main menu (once) and adjusts its items to the player's state.
    void PrepareMainMenu();
    // Opens the main menu at a screen point; the choice arrives as a command.
    void ShowMainMenu(Point screen);
    // 606: plays an address the user types.
    void OpenAddress();
    // Adds the tray icon (or updates it); false when the desktop has no tray.
    bool AddTrayIcon();
    void RemoveTrayIcon();
    // IDCANCEL: hides, stops, saves the configuration, destroys the window, quits with 2.
    void OnExit();
    // Takes the three frames out of the window and deletes them.
    void ReleaseFrames();

    // The tab buttons and frames in tab order.
    CDirectUIButton* TabButton(int tab);
    CContainer* TabFrame(int tab);
    void OnSliderNotify(const NotifyRecord* record);

    const std::u16string program_path_;
    std::u16string program_folder_;
    Options options_;
    bool late_initialised_ = false;
    bool skin_loaded_ = false;
    bool exiting_ = false;
    bool topmost_ = false;
    bool first_frame_traced_ = false;
    bool tray_added_ = false;
    int current_tab_ = 0;
    std::vector<Received> received_;
    std::u16string tray_tip_ = kMainWindowTitle;
    std::shared_ptr<Bitmap> background_;
    int background_sep_x_ = 0, background_sep_y_ = 0;

    CRadioManagement radio_store_;
    LastPlayStore last_play_;
    std::unique_ptr<ListenerCountPoster> listener_poster_;

    CMedia media_;
    // Controls bound by name (the skin places and dresses them).
    CDirectUILabel title_;
    CDirectUIButton logo_btn_, skin_btn_, minimize_btn_, close_btn_;
    CDirectUIButton play_btn_, pre_btn_, next_btn_, record_btn_;
    CDirectUISlideBar progress_;
    CDirectUIButton radio_tab_, favourite_tab_, local_tab_;
    std::unique_ptr<CDirectUIPopMenu> menu_;
    bool popup_closed_over_button_ = false;
    PlatformBrowseUi browse_ui_;
    std::unique_ptr<CRadioFrame> radio_frame_;
    std::unique_ptr<CMyFavoriteFrame> favourite_frame_;
    std::unique_ptr<CFileListFrame> file_frame_;
    CDirectUILabel test_label_;
    CDirectUIButton stop_test_btn_;
    std::unique_ptr<CDisplayWnd> display_;
    CSpectrumDlg spectrum_;
    CTipWnd tip_{u"TipWnd"};
    CTipWnd connect_tip_{u"ConnectTipWnd"};
    std::unique_ptr<IPlayClock> clock_;
    std::unique_ptr<CPlayStateLogic> logic_;
    // 5024 from a tree or the file panel: play `item`.
    void PlayItem(TreeNode* item);
    // The frames mark the row of what plays now.
    void MarkPlaying(const TreeNode* item);
    // Stations opened by address (606) that no list has taken.
    std::vector<std::unique_ptr<TreeNode>> typed_stations_;
};
