// The checks of the text-input dialog (CInPutDlg) on OK, apart from its window: new group names,
// renames of groups and files, and the main window's stream address.
// Threading: user-interface thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

constexpr int IDC_INPUT_LABEL = 1011;
constexpr int IDC_INPUT_EDIT = 1039;

class InputDlgForm {
public:
    static constexpr char16_t kAddGroupTitle[] = u"增加分组";
    static constexpr char16_t kRenameTitle[] = u"重命名";
    static constexpr size_t kMaxLength = 255;
    static constexpr size_t kMaxGroupName = 8;

    // The message box text for `text` typed into a dialog titled `title`, or nothing when it is
    // taken. Renames refuse the characters a file name cannot hold.
    static std::optional<std::u16string> Check(std::u16string_view title, std::u16string_view text);
};
