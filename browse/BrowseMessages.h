// Message numbers and command ids shared by the station trees, their frames and the main window.
// Threading: plain values.
#pragma once

#include "platform/Message.h"

// Sent by the frames to their parent (the main window's container); wParam the node, lParam the
// sending frame unless said otherwise.
constexpr UINT WM_BROWSE_PLAY = 5024;             // play the node
constexpr UINT WM_BROWSE_SHOW_SEARCH = 5026;      // show the search dialog
constexpr UINT WM_BROWSE_ITEM_REMOVING = 5029;    // the node is about to be removed; answer 0 refuses
constexpr UINT WM_BROWSE_ADD_FAVOURITE = 5030;    // catalogue -> main window: wParam the station;
                                                  // main window -> favourites frame: lParam the station
constexpr UINT WM_BROWSE_SELECTED = 5033;         // the selected node changed (wParam may be 0)
constexpr UINT WM_BROWSE_REQUEST_COUNTS = 5044;   // a catalogue group was opened: ask for its listener counts
// Answered by the frames.
constexpr UINT WM_BROWSE_FIND_NEXT = 5057;        // wParam 1 forward / 0 backward; lParam const char16_t*
constexpr UINT WM_BROWSE_ADD_OWN_STATION = 5058;  // wParam a new CRadio* (taken over on success); answer 1
// From a radio tree to its parent: the Delete key. wParam const std::vector<void*>* (selected rows
// in selection order), lParam the tree. Nonzero: the owner removed the nodes, the tree drops the rows.
constexpr UINT WM_BROWSE_DELETE_ROWS = 27408;

// Command ids of the frames' buttons and menu items.
constexpr int ID_BROWSE_ADD_STATION = 314;
constexpr int ID_BROWSE_EDIT = 315;
constexpr int ID_BROWSE_FIND = 316;
constexpr int ID_BROWSE_ADD_FILES_BUTTON = 317;
constexpr int ID_BROWSE_ADD_GROUP = 318;
constexpr int ID_BROWSE_DELETE = 320;
constexpr int ID_BROWSE_TEST = 321;
constexpr int ID_MENU_ADD_FAVOURITE = 500;
constexpr int ID_MENU_PLAY = 501;
constexpr int ID_MENU_PROGRAMME = 502;
constexpr int ID_MENU_REMOVE = 503;
constexpr int ID_MENU_FIND = 504;
constexpr int ID_MENU_DETAILS = 505;
constexpr int ID_MENU_NEW_STATION = 506;
constexpr int ID_MENU_ADD_FILES = 507;
constexpr int ID_MENU_ADD_FOLDER = 508;
constexpr int ID_MENU_DELETE_FILES = 509;
constexpr int ID_MENU_MOVE_TO = 510;
constexpr int ID_MENU_RENAME = 550;
constexpr int ID_MENU_LOCATE = 551;
constexpr int ID_MENU_GROUP_BASE = 4000;  // + group id: move the selected files to that group

// Tree notify codes the frames answer.
constexpr int TREE_NOTIFY_PRESSED = 1;
constexpr int TREE_NOTIFY_ACTIVATED = 2;
constexpr int TREE_NOTIFY_SELECTED = 5;
constexpr int TREE_NOTIFY_EXPANDING = 7;
constexpr int TREE_NOTIFY_EXPANDED = 8;
constexpr int TREE_NOTIFY_DRAG_BEGIN = 9;
constexpr int TREE_NOTIFY_RIGHT_UP = 15;
constexpr int TREE_NOTIFY_DROP = 16;
constexpr int TREE_NOTIFY_DRAG_OVER = 17;
