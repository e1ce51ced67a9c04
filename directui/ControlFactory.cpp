// The table of type names and the controls they make. User-interface thread only.
#include "directui/ControlFactory.h"

#include "directui/Button.h"
#include "directui/CheckBox.h"
#include "directui/Frame.h"
#include "directui/Head.h"
#include "directui/ImageView.h"
#include "directui/Label.h"
#include "directui/LedTimer.h"
#include "directui/Picture.h"
#include "directui/RichEdit.h"
#include "directui/ScrollBar.h"
#include "directui/SlideBar.h"
#include "directui/SplitterPanel.h"
#include "directui/TreeCtrl.h"

namespace {
// Each instantiation is a separate plain function, so the table can store ordinary function
// pointers and be constexpr; a new type needs a Make entry and its header included above.
template <class T>
std::unique_ptr<CControl> Make() {
    return std::make_unique<T>();
}

struct Entry {
    std::u16string_view name;
    std::unique_ptr<CControl> (*make)();
};

// Scanned in order and the first match wins. Skin names need not match class names:
// "DirectUISplitPanel" makes a CDirectUISplitterPanel.
constexpr Entry kTypes[] = {
    {u"DirectUIFrame", Make<CDirectUIFrame>},       {u"DirectUIPanel", Make<CDirectUIPanel>},
    {u"DirectUIButton", Make<CDirectUIButton>},     {u"DirectUICheckBox", Make<CDirectUICheckBox>},
    {u"DirectUILabel", Make<CDirectUILabel>},       {u"DirectUILedTimer", Make<CDirectUILedTimer>},
    {u"DirectUIPicture", Make<CDirectUIPicture>},   {u"DirectUISlideBar", Make<CDirectUISlideBar>},
    {u"DirectUISplitPanel", Make<CDirectUISplitterPanel>}, {u"DirectUIHead", Make<CDirectUIHead>},
    {u"DirectUIImageView", Make<CDirectUIImageView>}, {u"DirectUIScrollBar", Make<CDirectUIScrollBar>},
    {u"DirectUIRichEdit", Make<CDirectUIRichEdit>}, {u"DirectUITreeCtrl", Make<CDirectUITreeCtrl>},
};

// Folds only ASCII 'A'..'Z' by adding 32, so "directuibutton" matches "DirectUIButton". Any other
// char16_t must match exactly, and a length mismatch returns false before any character is
// compared.
bool SameName(std::u16string_view a, std::u16string_view b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
}  // namespace

// Skin texts come lower-cased: any case names the type.
std::unique_ptr<CControl> CreateControlByType(std::u16string_view typeName) {
    // Each match returns a newly made, caller-owned control. An unknown name, including an empty
    // one, falls through to nullptr.
    for (const Entry& e : kTypes) {
        if (SameName(e.name, typeName)) return e.make();
    }
    return nullptr;
}
