// IBrowseUi: the windows and desktop services the frames' logic asks for (message boxes, the
// radio and input dialogs, file and folder choosers, the shell). The skinned frames use the
// platform's dialogs through it; tests give scripted answers. Every call is modal or immediate.
// Threading: user-interface thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CControl;
class RadioDlgForm;
struct MenuPlan;

class IBrowseUi {
public:
    virtual ~IBrowseUi() = default;

    // A message box titled `title`; with `okCancel` OK and Cancel, else OK alone. 1 OK, 2 Cancel.
    virtual int MessageBox(std::u16string_view text, std::u16string_view title, bool okCancel) = 0;
    // Runs the radio dialog over `form`: 1 OK (the form's result holds the fields), 1023 cancel, 2 closed.
    virtual int RunRadioDialog(RadioDlgForm& form) = 0;
    // Runs the input dialog: 1 OK (`text` holds the entry), 2 cancel. `text` presets the edit box.
    virtual int RunInputDialog(std::u16string_view title, std::u16string_view label, std::u16string& text) = 0;
    // The open-file dialog with multiple selection; filters are (label, "*.a;*.b") pairs. Empty
    // when cancelled.
    virtual std::vector<std::u16string> ChooseFiles(
        const std::vector<std::pair<std::u16string, std::u16string>>& filters) = 0;
    // The folder chooser; nothing when cancelled.
    virtual std::optional<std::u16string> ChooseFolder(std::u16string_view title) = 0;
    // Opens a web address with the desktop's handler; false when it could not be started.
    virtual bool OpenUrl(std::u16string_view url) = 0;
    // Moves a file to the desktop's trash; false when it stays.
    virtual bool MoveToTrash(std::u16string_view path) = 0;
    // Shows the file selected in the file manager (or its folder).
    virtual bool ShowInFileManager(std::u16string_view path) = 0;
    // Shows the context menu at the pointer for `owner` and waits for the choice: the command id,
    // 0 when it closed without one.
    virtual int TrackMenu(const MenuPlan& plan, CControl* owner) = 0;
    // Progress of a long folder scan: shown (or updated) with the number of files found so far.
    // The progress view's cancel calls the panel's CancelFolderScan; Hide ends it.
    virtual void ShowScanProgress(size_t found) = 0;
    virtual void HideScanProgress() = 0;
};
