// The player's dialogs and desktop services for the browse frames. Runs on the user-interface
// thread; every dialog runs the platform's nested modal loop.
#include "browse/PlatformBrowseUi.h"

#include "browse/InPutDlg.h"
#include "browse/MenuPlan.h"
#include "directui/PopMenu.h"
#include "directui/SkinLoader.h"
#include "platform/gui/Input.h"
#include "browse/RadioDlg.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/gui/Dialog.h"

namespace {
// Control id of the scan window's text line, used by the template, SetCount and the cancel
// handler.
constexpr int IDC_SCAN_TEXT = 1101;
}  // namespace

class PlatformBrowseUi::ScanProgressDlg : public Dialog {
public:
    // Holds a reference to the owner's m_cancelScan, not a copy, so a SetScanCancel made after the
    // window opened still takes effect; the owner's destructor hides the window, so the reference
    // never outlives it.
    explicit ScanProgressDlg(std::function<void()>& cancel)
        : Dialog(DialogTemplate{u"添加文件夹",
                                {{dlg::Label(u"正在查找音频文件...", IDC_SCAN_TEXT)}, {dlg::Progress(1102)}},
                                {dlg::Button(IDCANCEL, u"取消")},
                                280,
                                0}),
          m_cancel(cancel) {}

    void SetCount(size_t found) {
        SetDlgItemText(Handle(), IDC_SCAN_TEXT, FormatN(60, u"正在查找音频文件，已找到 %u 个", {static_cast<uint32_t>(found)}));
    }

protected:
    // Cancel and close do not end the window: the text changes to a cancelling notice, the
    // callback runs if one is set, and returning 1 keeps the default handling from closing it, so
    // it stays until HideScanProgress.
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if ((msg == WM_COMMAND && LoWord(wParam) == IDCANCEL) || msg == WM_CLOSE) {
            SetDlgItemText(Handle(), IDC_SCAN_TEXT, u"正在取消...");
            if (m_cancel) m_cancel();
            return 1;
        }
        return Dialog::DialogProc(msg, wParam, lParam);
    }

private:
    std::function<void()>& m_cancel;
};

PlatformBrowseUi::PlatformBrowseUi(HWND owner) : m_owner(owner) {}

PlatformBrowseUi::~PlatformBrowseUi() { HideScanProgress(); }

// Folds the platform's answer into 1 for OK and 2 for anything else, the same pair RunInputDialog
// returns.
int PlatformBrowseUi::MessageBox(std::u16string_view text, std::u16string_view title, bool okCancel) {
    const int answer = ::MessageBox(m_owner, text, title, okCancel ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK);
    return answer == IDOK ? 1 : 2;
}

// CRadioDlg ends with IDC_RADIO_OK (1) only when its form accepted the fields; its other exits
// give other values, so callers test for 1.
int PlatformBrowseUi::RunRadioDialog(RadioDlgForm& form) {
    CRadioDlg dlg(form);
    return static_cast<int>(dlg.DoModal(m_owner));
}

// On any result but OK, text keeps its old value and 2 comes back.
int PlatformBrowseUi::RunInputDialog(std::u16string_view title, std::u16string_view label, std::u16string& text) {
    CInPutDlg dlg(std::u16string(title), std::u16string(label), text);
    if (dlg.DoModal(m_owner) != IDOK) return 2;
    text = dlg.Result();
    return 1;
}

std::vector<std::u16string> PlatformBrowseUi::ChooseFiles(
    const std::vector<std::pair<std::u16string, std::u16string>>& filters) {
    std::vector<FileFilter> list;
    // Patterns arrive separated by semicolons and are handed on separated by spaces, so
    // "*.mp3;*.wma" becomes "*.mp3 *.wma".
    for (const auto& [name, patterns] : filters) {
        std::u16string spaced = patterns;
        for (char16_t& c : spaced) {
            if (c == u';') c = u' ';
        }
        list.push_back({name, spaced});
    }
    std::vector<std::u16string> files;
    // Cancelling the chooser gives an empty list; it opens in the music folder.
    if (!GetOpenFileNames(m_owner, u"添加文件", list, MusicFolder(), true, &files)) return {};
    return files;
}

std::optional<std::u16string> PlatformBrowseUi::ChooseFolder(std::u16string_view title) {
    std::u16string folder;
    if (!BrowseForFolder(m_owner, title, MusicFolder(), &folder)) return std::nullopt;
    return folder;
}

bool PlatformBrowseUi::OpenUrl(std::u16string_view url) { return ShellOpen(url); }

bool PlatformBrowseUi::MoveToTrash(std::u16string_view path) { return ::MoveToTrash(path); }

bool PlatformBrowseUi::ShowInFileManager(std::u16string_view path) { return ::ShowInFileManager(path); }

namespace {

// Items with no submenu and a nonzero id become commands; every other item, including one with id
// 0 and no children, becomes a submenu built by recursion.
void FillMenu(CDirectUIPopMenu& menu, const std::vector<MenuPlanItem>& items) {
    for (const MenuPlanItem& item : items) {
        if (item.submenu.empty() && item.id != 0) {
            menu.AppendItem(static_cast<uint16_t>(item.id), item.text);
            menu.EnableItem(static_cast<uint16_t>(item.id), item.enabled);
            continue;
        }
        std::unique_ptr<CDirectUIPopMenu> sub = menu.CreateSubMenu();
        FillMenu(*sub, item.submenu);
        // The submenu goes at the end, so the menu's last item is the one just inserted and takes
        // the disabled flag.
        menu.InsertSubMenu(menu.GetItemCount(), std::move(sub), item.text);
        if (!item.enabled) menu.Menu().Items().back().flags |= menuflag::kDisabled;
    }
}

}  // namespace

// Pops up at the mouse cursor and returns the chosen command id; callers read 0 as no choice.
int PlatformBrowseUi::TrackMenu(const MenuPlan& plan, CControl* owner) {
    CDirectUIPopMenu menu;
    menu.SetName(plan.skinName);
    FillMenu(menu, plan.items);
    const Point at = GetCursorPos();
    return menu.TrackPopup(at.x, at.y, CDirectUIPopMenu::kReturnCommand, owner, &CSkinLoader::Instance());
}

// The first call creates the modeless window; later calls only update its count.
void PlatformBrowseUi::ShowScanProgress(size_t found) {
    if (!m_progress) {
        m_progress = std::make_unique<ScanProgressDlg>(m_cancelScan);
        m_progress->Create(m_owner);
    }
    m_progress->SetCount(found);
}

void PlatformBrowseUi::HideScanProgress() {
    if (!m_progress) return;
    m_progress->DestroyDialog();
    m_progress.reset();
}
