// Station operations the catalogue and favourites tabs share: a station from the radio dialog's
// fields, copying edited fields into a station, opening its programme page, and applying one
// reply of listener counts to the direct child stations of a group.
// Threading: user-interface thread only.
#pragma once

#include "browse/RowTree.h"
#include "net/ListenerCountResult.h"

class CRadio;
class IBrowseUi;
class TreeNode;
struct RadioFields;

// A new station (created now, speed never measured) from the dialog's fields; caller owns it.
CRadio* NewStationFromFields(const RadioFields& fields);
// Name (through SetName), stream address, places, home page and programme address; the icon
// address stays.
void ApplyFields(CRadio& station, const RadioFields& fields);
// Opens the programme list address, else the home page, in the browser; "暂无相关记录" when the
// station has neither. Only web addresses are opened (an address without a scheme gets "http://").
void OpenStationPage(IBrowseUi& ui, const CRadio& station);
// For each result the first direct child station of `group` whose stream address is the
// channel's gets the count; the difference goes to the totals of its ancestors up to `stopAt`
// (null: all), and the changed rows' column 1 is rewritten.
void ApplyChannelCounts(RowTree& tree, TreeNode* group, const ListenerCountResults& results, TreeNode* stopAt);
