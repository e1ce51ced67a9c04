// The now-playing panel: its children, what the play-state logic shows through it, and the
// wheel, mute and volume gestures passed up to the main window. User-interface thread only.
#include "display/DisplayWnd.h"

#include "directui/DrawToolkit.h"
#include "platform/Text.h"

namespace {
constexpr int kScrollMarquee = 1;
}

CDisplayWnd::CDisplayWnd() {
    SetName(u"DisplayWnd");
    struct Child {
        CControl* control;
        const char16_t* name;
    } children[] = {
        {&led_, u"SongLedTime"},  {&volume_, u"ValueBar"},     {&mute_, u"MuteButton"},
        {&status_, u"PlayStatus"}, {&frequency_, u"Frequency"}, {&title_, u"Curplay"},
        {&record_, u"RecordPicture"}, {&play_, u"PlayPicture"}, {&pause_, u"PausePicture"},
    };
    // Each child gets its skin name and this panel as parent, so a skin lookup by name reaches it.
    for (const Child& c : children) {
        c.control->SetName(c.name);
        c.control->SetParent(this);
    }
    // The volume bar runs from 0 to 100 and starts full, until the play-state logic calls
    // SetVolumeSlider.
    volume_.SetId(kVolumeBarId);
    volume_.SetMax(100);
    volume_.SetPos(100);
    mute_.SetId(kMuteButtonId);
    mute_.SetCheckable(true);
    // This is the initial status word; the play, pause and recording pictures stay hidden until
    // the play-state logic shows them.
    status_.SetText(u"就绪");
    record_.SetVisible(false);
    play_.SetVisible(false);
    pause_.SetVisible(false);
}

// The loop walks a copy of the child list, so it is unaffected if detaching a child edits
// m_children. The children are members, and they are detached here before they are destroyed.
CDisplayWnd::~CDisplayWnd() {
    for (CControl* c : std::vector<CControl*>(m_children)) c->SetParent(nullptr);
}

std::u16string CDisplayWnd::BitRateText(int kbps) { return kbps == 0 ? std::u16string() : Format(u"%dKbps", kbps); }

void CDisplayWnd::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CDirectUIFrame::LoadSkinProperties(loader, applyPosition, lookupMode);
    // A new skin can change the title's font or rectangle, so whether the title scrolls is decided
    // again.
    UpdateTitleScroll();
}

// Mouse-wheel turns are sent to the parent as whole notches, and mute-button clicks and volume-bar
// notifications are passed up as well; every other message goes to the frame.
bool CDisplayWnd::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case DUI_MOUSEWHEEL: {
        // The signed wheel delta in the high word counts 120 per notch. For example, -240 gives -2
        // (quieter). A partial turn such as 60 gives 0 and is swallowed without a message.
        const int notches = static_cast<int16_t>(HiWord(wParam)) / 120;
        if (notches != 0) SendControlMessage(m_parent, kMsgWheelVolume, static_cast<WPARAM>(static_cast<intptr_t>(notches)), 0);
        result = 1;
        return true;
    }
    case DUI_COMMAND:
        // lParam is the clicked control. The local mute state flips before the parent is told, so
        // Muted() already answers with the new state.
        if (reinterpret_cast<CControl*>(lParam) == &mute_) {
            muted_ = !muted_;
            SendControlMessage(m_parent, kMsgToggleMute, 0, 0);
            result = 1;
            return true;
        }
        break;
    case DUI_NOTIFY: {
        const auto* record = reinterpret_cast<const NotifyRecord*>(lParam);
        if (record && record->sender == &volume_) {
            // The volume follows the bar while it moves; the release adds nothing.
            const auto* slide = static_cast<const SlideNotifyRecord*>(record);
            // Only moving kinds are forwarded, with the original wParam and lParam.
            if (slide->kind != CDirectUISlideBar::kReleased) SendControlMessage(m_parent, DUI_NOTIFY, wParam, lParam);
            result = 1;
            return true;
        }
        break;
    }
    default: break;
    }
    return CDirectUIFrame::ProcessMessage(msg, wParam, lParam, result);
}

void CDisplayWnd::SetStatus(const std::u16string& text) {
    // SetText is skipped when the text is unchanged.
    if (status_.GetText() != text) status_.SetText(text);
}

void CDisplayWnd::SetTitle(const std::u16string& text) {
    if (title_.GetText() == text) return;
    title_.SetText(text);
    // The new text's width decides whether the title needs the marquee.
    UpdateTitleScroll();
}

void CDisplayWnd::UpdateTitleScroll() {
    const int width = MeasureText(title_.GetText(), title_.GetFont()).width;
    // The title scrolls only when it is wider than a label that already has a width. A label of
    // width 0, as before layout, never scrolls.
    const int mode = width > title_.GetRect().width && title_.GetRect().width > 0 ? kScrollMarquee : 0;
    if (mode != title_.GetScrollMode()) title_.SetScrollMode(mode);
}

void CDisplayWnd::SetLedTime(int64_t seconds) {
    led_.SetValue(seconds);  // redraws only when the value changed
}

void CDisplayWnd::SetBitRate(const std::u16string& text) {
    if (frequency_.GetText() != text) frequency_.SetText(text);
}

// The mute state and the button's check are set from outside without sending kMsgToggleMute,
// unlike a click.
void CDisplayWnd::SetMuteLook(bool muted) {
    muted_ = muted;
    mute_.SetChecked(muted);
}
