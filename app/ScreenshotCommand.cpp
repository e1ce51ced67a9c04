// `loxanradio --screenshot FILE.png [--tab 0|1|2] [--menu] [--skin NAME.zip]`: builds the main
// window as it is at start (the user's configuration, catalogue and last played item), renders
// it offscreen and writes the picture. Runs on the main thread; starts no engine, no network,
// no tray and saves nothing.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/MainDlg.h"
#include "directui/SkinLoader.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gui/GuiApplication.h"
#include "storage/Config.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: loxanradio --screenshot FILE.png [--tab 0|1|2] [--menu] [--skin NAME.zip]\n");
    return 2;
}

// Handles what the window posted to itself while it was built (late initialisation, paints).
void DrainMessages() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessage(&msg, true); ++i) {
        if (msg.message == WM_QUIT) break;
        DispatchMessage(msg);
    }
}

}  // namespace

int RunScreenshot(const std::vector<std::u16string>& args) {
    std::u16string file, skin;
    int tab = 0;
    bool menu = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == u"--tab" && i + 1 < args.size()) {
            const std::u16string& t = args[++i];
            if (t != u"0" && t != u"1" && t != u"2") return Usage();
            tab = t[0] - u'0';
        } else if (args[i] == u"--skin" && i + 1 < args.size()) {
            skin = args[++i];
        } else if (args[i] == u"--menu") {
            menu = true;
        } else if (file.empty() && !args[i].empty() && args[i].rfind(u"--", 0) != 0) {
            file = args[i];
        } else {
            return Usage();
        }
    }
    if (file.empty()) return Usage();

    // A picture needs no desktop: render offscreen unless the caller chose a platform.
    if (const char* p = std::getenv("QT_QPA_PLATFORM"); !p || !*p) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureGuiApplication();
    CConfig::Instance().programFilePath = ProgramFilePath();

    int code = 0;
    {
        MessageLoop loop;
        CMainDlg::Options options;
        options.screenshot = true;
        CMainDlg window(ProgramFilePath(), options);
        if (!window.Create(nullptr)) {
            std::fprintf(stderr, "loxanradio: cannot create the main window\n");
            return 1;
        }
        if (!skin.empty()) {
            const std::u16string path = skin.find(u'/') == std::u16string::npos ? JoinPath(ResourceFolderOf(window.program_folder()), u"skin/" + skin) : skin;
            if (!CSkinLoader::Instance().LoadSkin(path)) {
                std::fprintf(stderr, "loxanradio: the skin %s cannot be loaded\n", Utf16ToUtf8(path).c_str());
                return 1;
            }
        }
        window.RunLateInit();
        window.ShowTab(tab);
        if (menu && !window.OpenMainMenuForPicture()) std::fprintf(stderr, "loxanradio: the main menu cannot be shown\n");
        DrainMessages();
        const std::unique_ptr<Bitmap> picture = window.RenderPicture();
        if (!picture || !picture->SavePng(Utf16ToUtf8(file).c_str())) {
            std::fprintf(stderr, "loxanradio: cannot write %s\n", Utf16ToUtf8(file).c_str());
            code = 1;
        }
    }
    CConfig::DestroyInstance();
    return code;
}
