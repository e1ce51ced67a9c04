// CDirectUILedTimer ("DirectUILedTimer"): a signed number of seconds shown as minutes:seconds in
// LED glyphs ("LedImg": digits 0-9, colon, minus) in "LedDCount" equal cells filled from the
// right. A press sends DUI_COMMAND (id | 1 << 16) to the parent.
// Threading: user-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "directui/Control.h"

class CDirectUILedTimer : public CControl {
public:
    static constexpr int kColon = 10;
    static constexpr int kMinus = 11;

    std::u16string_view GetTypeName() const override { return u"DirectUILedTimer"; }
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;

    // Invalidates on change.
    void SetValue(int64_t seconds);
    int64_t GetValue() const { return m_value; }
    void SetCellCount(int count);
    void SetImage(std::shared_ptr<Bitmap> image);
    // The glyphs from the right (units of seconds first).
    static std::vector<int> Glyphs(int64_t seconds);

private:
    std::shared_ptr<Bitmap> m_image;
    int m_cells = 7;
    int64_t m_value = 0;
};
