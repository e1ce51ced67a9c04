// The main window in-process (offscreen, offline) with a scripted engine: what the display, the
// play and record buttons and the tray tip show for each engine state; hot key 811; tray clicks
// per IsOnlyClick; the volume wheel over the display; --screenshot's picture of the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MainCommands.h"
#include "app/MainDlg.h"
#include "display/DisplayWnd.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"
#include "playback/PlayStateLogic.h"
#include "storage/Config.h"
#include "storage/Radio.h"
#include "tests/playback/FakeEngine.h"
#include "tests/support/TestSupport.h"

namespace {

class MainDlgTest : public testing::Test {
protected:
    void SetUp() override {
        FakeEngine::next = &engine;
        CMainDlg::Options options;
        options.offline = true;
        dlg = std::make_unique<CMainDlg>(Utf8ToUtf16(testsupport::BinDir() + "/loxanradio"), options);
        dlg->media().UseEngineExports(&FakeEngine::Create, &FakeEngine::Measure);
        ASSERT_TRUE(dlg->Create(nullptr));
        dlg->RunLateInit();
        Pump();
        display = dlg->display();
    }
    void TearDown() override {
        dlg.reset();
        Pump();
        CConfig::DestroyInstance();
    }
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, true)) {
            if (m.message != WM_QUIT) DispatchMessage(m);
        }
    }
    // Plays `station` and lets the engine report `states`, handling what they post.
    void PlayThrough(std::initializer_list<int> states) {
        dlg->logic()->PlayItemRequest(&station);
        Pump();
        for (int s : states) {
            engine.PostState(s);
            Pump();
        }
    }

    FakeEngine engine;
    std::unique_ptr<CMainDlg> dlg;
    CDisplayWnd* display = nullptr;
    CRadio station{u"测试电台", u"http://127.0.0.1:9/live", u"", u"", u"", u"", u"", u"", u"", u"", 0, 0, 0};
};

TEST_F(MainDlgTest, DisplayFollowsEngineStates) {
    EXPECT_EQ(display->GetStatus(), u"就绪");
    dlg->logic()->PlayItemRequest(&station);
    Pump();
    EXPECT_EQ(display->GetStatus(), u"正在连接");
    EXPECT_EQ(display->Title(), u"测试电台");
    EXPECT_TRUE(dlg->play_button().IsChecked());
    EXPECT_FALSE(dlg->record_button().IsEnabled());

    engine.PostState(LXSTATE_CONNECTED);
    Pump();
    EXPECT_EQ(dlg->tray_tip(), u"测试电台");
    engine.PostState(LXSTATE_BUFFERING);
    engine.PostBuffer(40);
    Pump();
    EXPECT_EQ(display->GetStatus(), u"缓冲中:");
    EXPECT_EQ(display->Frequency(), u"40%");

    engine.info.bitRate = 128;
    engine.PostState(LXSTATE_PLAYING);
    Pump();
    EXPECT_EQ(display->GetStatus(), u"播放中");
    EXPECT_EQ(display->Frequency(), u"128Kbps");
    EXPECT_TRUE(display->PlayPictureShown());
    EXPECT_FALSE(display->PausePictureShown());
    EXPECT_TRUE(dlg->record_button().IsEnabled());

    engine.PostPosition(int64_t{3725} * 10000000);  // 1:02:05
    Pump();
    EXPECT_EQ(display->LedTime(), 3725);

    // Stopping resets the display and the play button.
    dlg->logic()->StopRequest();
    Pump();
    EXPECT_EQ(display->GetStatus(), u"就绪");
    EXPECT_EQ(display->Title(), u"");
    EXPECT_EQ(display->Frequency(), u"");
    EXPECT_EQ(display->LedTime(), 0);
    EXPECT_FALSE(display->PlayPictureShown());
    EXPECT_FALSE(dlg->play_button().IsChecked());
}

TEST_F(MainDlgTest, FailuresShowConnectionFailed) {
    struct Case {
        int state;
        const char16_t* status;
    } cases[] = {{LXSTATE_UNSUPPORTED, u"连接失败"}, {LXSTATE_OUTPUT_FAILED, u"连接失败"}};
    for (const Case& c : cases) {
        PlayThrough({LXSTATE_CONNECTED, LXSTATE_PLAYING, c.state});
        EXPECT_EQ(display->GetStatus(), c.status) << c.state;
        EXPECT_FALSE(display->PlayPictureShown());
        EXPECT_FALSE(dlg->play_button().IsChecked());
    }
    EXPECT_EQ(dlg->tray_tip(), u"洛新收音机");  // state 9 resets the tray's tip
    // A broken stream is opened again.
    PlayThrough({LXSTATE_CONNECTED, LXSTATE_PLAYING, LXSTATE_ENDED});
    EXPECT_EQ(display->GetStatus(), u"重新连接");
}

TEST_F(MainDlgTest, PausedLooksPaused) {
    PlayThrough({LXSTATE_CONNECTED, LXSTATE_PLAYING, LXSTATE_PAUSED});
    EXPECT_EQ(display->GetStatus(), u"暂停");
    EXPECT_FALSE(display->PlayPictureShown());
    EXPECT_TRUE(display->PausePictureShown());
}

TEST_F(MainDlgTest, HotKey811DoesNothing) {
    CConfig::Instance().hotkey_count = 20;
    const int volume = dlg->logic()->Volume();
    const int tab = dlg->current_tab();
    SendMessage(dlg->hwnd(), WM_COMMAND, 811, 0);
    Pump();
    EXPECT_EQ(dlg->logic()->Volume(), volume);
    EXPECT_EQ(dlg->current_tab(), tab);
    EXPECT_EQ(display->GetStatus(), u"就绪");
    // A configured hot key does act: 805 cycles the tab.
    SendMessage(dlg->hwnd(), WM_COMMAND, 805, 0);
    EXPECT_EQ(dlg->current_tab(), (tab + 1) % 3);
}

TEST_F(MainDlgTest, TrayClicksRestorePerIsOnlyClick) {
    NativeWindow* w = dlg->GetNativeWindow();
    struct Case {
        int only_click;
        LPARAM mouse;
        bool restored;
    } cases[] = {{0, 513, false}, {0, 515, true}, {1, 515, false}, {1, 513, true}, {0, 24, true}};
    for (const Case& c : cases) {
        CConfig::Instance().IsOnlyClick = c.only_click;
        w->Hide();
        SendMessage(dlg->hwnd(), CMainDlg::kMsgRestore, CMainDlg::kTrayIconId, c.mouse);
        EXPECT_EQ(w->IsVisible(), c.restored) << c.only_click << " " << c.mouse;
    }
}

TEST_F(MainDlgTest, WheelOverTheDisplaySetsTheVolume) {
    dlg->logic()->SetWindowVolume(50, true);
    // A turn up over the display is one step of 3, however many notches it had; down likewise.
    SendControlMessage(display, DUI_MOUSEWHEEL, MakeWParam(0, 240), 0);
    EXPECT_EQ(dlg->logic()->Volume(), 53);
    SendControlMessage(display, DUI_MOUSEWHEEL, MakeWParam(0, static_cast<uint16_t>(-120)), 0);
    EXPECT_EQ(dlg->logic()->Volume(), 50);
    // A click on the mute button mutes, and the keys then leave the volume alone.
    SendControlMessage(display, DUI_COMMAND, MakeWParam(CDisplayWnd::kMuteButtonId, 1),
                       reinterpret_cast<LPARAM>(&display->MuteButton()));
    EXPECT_TRUE(display->Muted());
    SendMessage(dlg->hwnd(), WM_COMMAND, cmd::kVolumeUp, 0);
    EXPECT_EQ(dlg->logic()->Volume(), 50);
}

}  // namespace
