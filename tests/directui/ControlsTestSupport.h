// Helpers of the control tests: strips of solid frames, a host that records what its children
// report, pixel comparison with a tolerance and reference pictures kept in the source tree
// (LOXANRADIO_UPDATE_REFERENCES=1 writes them anew; look at them before committing).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "directui/WinCtrlImpl.h"
#include "platform/gfx/Bitmap.h"

namespace controlstest {

// A strip of frames each w x h filled with one colour.
std::shared_ptr<Bitmap> SolidStrip(int w, int h, std::initializer_list<uint32_t> colours);

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 3);

// Compares `picture` with tests/directui/reference/<name>.png: every channel within `tolerance`.
::testing::AssertionResult MatchesReference(const Bitmap& picture, const std::string& name, int tolerance = 6);

// A host window that records the commands and notifications of its children.
class RecordingHost : public CWinCtrlImpl {
public:
    struct Notice {
        UINT msg;
        int32_t id;
        int32_t code;  // the high word of a command, the record's code of a notification
    };
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override { g.FillRect(GetClientRect(), 0xFF202020); }
    // Codes of the notifications of one kind of message.
    std::vector<int32_t> Codes(UINT msg) const;
    void Mouse(UINT msg, int x, int y, WPARAM keys = 0);
    std::vector<Notice> notices;
    // Copies of the last slide notification (the record itself lives on the sender's stack).
    int32_t lastPosition = -1, lastKind = -1, lastItem = -1;
    intptr_t lastData = 0;
};

}  // namespace controlstest
