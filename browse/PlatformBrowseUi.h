// PlatformBrowseUi: the IBrowseUi of the running player: message boxes, the radio and input
// dialogs, the file and folder choosers of the platform, the desktop shell (browser, file
// manager, trash) and a small progress window with a cancel button for folder scans.
// Threading: user-interface thread only.
#pragma once

#include <functional>
#include <memory>

#include "browse/BrowseUi.h"
#include "platform/Message.h"

class PlatformBrowseUi : public IBrowseUi {
public:
    explicit PlatformBrowseUi(HWND owner = nullptr);
    ~PlatformBrowseUi() override;

    void SetOwner(HWND owner) { m_owner = owner; }
    // What the progress window's cancel button does (the local panel's CancelFolderScan).
    void SetScanCancel(std::function<void()> cancel) { m_cancelScan = std::move(cancel); }

    int MessageBox(std::u16string_view text, std::u16string_view title, bool okCancel) override;
    int RunRadioDialog(RadioDlgForm& form) override;
    int RunInputDialog(std::u16string_view title, std::u16string_view label, std::u16string& text) override;
    std::vector<std::u16string> ChooseFiles(
        const std::vector<std::pair<std::u16string, std::u16string>>& filters) override;
    std::optional<std::u16string> ChooseFolder(std::u16string_view title) override;
    bool OpenUrl(std::u16string_view url) override;
    bool MoveToTrash(std::u16string_view path) override;
    bool ShowInFileManager(std::u16string_view path) override;
    int TrackMenu(const MenuPlan& plan, CControl* owner) override;
    void ShowScanProgress(size_t found) override;
    void HideScanProgress() override;

private:
    class ScanProgressDlg;

    HWND m_owner;
    std::function<void()> m_cancelScan;
    std::unique_ptr<ScanProgressDlg> m_progress;
};
