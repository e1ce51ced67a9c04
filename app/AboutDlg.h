// The about dialog (100, "关于"): the product's name, its version and a line about the project.
// Threading: user-interface thread only.
#pragma once

#include "platform/gui/Dialog.h"

class CAboutDlg : public Dialog {
public:
    CAboutDlg();
};
