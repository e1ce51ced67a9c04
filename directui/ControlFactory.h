// Makes a control from a skin's type name ("DirectUIButton" ... "DirectUITreeCtrl"), so that an
// owner can create the children a skin lists without binding each by hand.
// Threading: user-interface thread only.
#pragma once

#include <memory>
#include <string_view>

class CControl;

// A new control of the type, or nullptr for a name no control has.
std::unique_ptr<CControl> CreateControlByType(std::u16string_view typeName);
