// Checks of the text-input dialog. Runs on the user-interface thread.
#include "browse/InputDlgForm.h"

#include "browse/RadioDlgForm.h"

std::optional<std::u16string> InputDlgForm::Check(std::u16string_view title, std::u16string_view typed) {
    const std::u16string text = RadioDlgForm::Clip(typed);
    // The checks run in order and the first failing one gives the message. The group name limit
    // counts with RadioDlgForm::Characters and applies only under the add-group title.
    if (text.empty()) return u"不能为空";
    if (title == kAddGroupTitle && RadioDlgForm::Characters(text) > kMaxGroupName) return u"分组名不能超过8个字符";
    if (text.find_first_not_of(u' ') == std::u16string::npos) return u"名字不能为空";
    if (title == kRenameTitle) {
        // The characters and the names "." and ".." are refused only under the rename title.
        if (text.find_first_of(u"\\'/:*?\"<>|") != std::u16string::npos) {
            return u"文件名不能包含以下字符之一：\r\n         \\/':*?\"<>|";
        }
        if (text == u"." || text == u"..") return u"名称不可用";
    }
    return std::nullopt;
}
