// CDirectUIRichEdit ("DirectUIRichEdit"): a text box over the control's rectangle, made of the
// platform's hosted edit (input methods, clipboard, undo) dressed in the skin's font and colours
// ("Edit..." keys). Changes go to the parent as DUI_COMMAND (id | 0x300 << 16, edit), loss of the
// focus as DUI_NOTIFY {code 0x200}, Enter as DUI_COMMAND (id | 0xF00 << 16). The edit appears once
// the control is in a host window and follows the control's place and visibility.
// Threading: user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "directui/Control.h"

class HostedEdit;

class CDirectUIRichEdit : public CControl, public IWindowProc {
public:
    static constexpr DWORD kChanged = 0x300;
    static constexpr DWORD kReturn = 0xF00;
    static constexpr int32_t kLostFocus = 0x200;

    CDirectUIRichEdit();
    ~CDirectUIRichEdit() override;
    std::u16string_view GetTypeName() const override { return u"DirectUIRichEdit"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    std::u16string GetText() const override;
    void SetText(std::u16string_view text) override;
    void SetVisible(bool visible) override;
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using CControl::SetRect;

    void SetReadOnly(bool on);
    void SetLimitText(int units);
    // The hosted edit (nullptr until the control is in a host window).
    HostedEdit* GetEdit() const { return m_edit.get(); }
    // Makes or moves the edit to the control's place in its host; false without a host.
    bool Attach();

    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyLook();
    bool ShownInHost() const;

    std::unique_ptr<HostedEdit> m_edit;
    HWND m_notify = nullptr;  // receives the edit's notifications
    HWND m_host = nullptr;
    bool m_readOnly = false;
    int m_limit = 0;
};
