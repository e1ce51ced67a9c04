// The about dialog's template. User-interface thread only.
#include "app/AboutDlg.h"

#include "platform/Version.h"

namespace {

// Builds a new template on each call, so the version label shows ProgramVersion() as it is at that
// moment; only the third label wraps.
DialogTemplate AboutTemplate() {
    return DialogTemplate{u"关于",
                          {{dlg::Label(u"洛新网络收音机")},
                           {dlg::Label(u"版本 " + ProgramVersion())},
                           {dlg::Label(u"在线收听网络电台、录音并识别正在播放的歌曲。", IDC_STATIC, 0, DlgControl::kWrap)}},
                          {dlg::DefaultButton(IDOK, u"确定")},
                          280,
                          MB_ICONINFORMATION};
}

}  // namespace

CAboutDlg::CAboutDlg() : Dialog(AboutTemplate()) {}
