#pragma once
// Dialog templates as data: every control of a dialog with its id, kind, default text,
// rectangle in dialog units and style, as a Windows resource script would give them.
// The dialog base in this folder builds real widgets from them.
#include <cstdint>
#include <span>

namespace ui {

enum class ControlKind : std::uint8_t {
  kStaticText,    // label; kRightAlign / kCenter for alignment
  kEtchedFrame,   // SS_ETCHEDFRAME rectangle, no text
  kGroupBox,      // titled frame
  kCheckBox,
  kRadioButton,   // kGroupStart on the first button of each group
  kEdit,
  kUpDown,        // bound to the preceding edit (its buddy)
  kIpAddress,     // four-field IPv4 address control
  kDropDownList,  // non-editable combo box; cy is the height of the opened list
  kComboBox,      // editable combo box; cy is the height of the opened list
  kPushButton,
  kPicture,       // bitmap by resource id (ControlTemplate::bitmap)
  kProgressText,  // progress bar that draws its own text
  kTabArea,       // placeholder rectangle for a tab control
};

// Style flags; several may be combined.
enum ControlStyle : std::uint32_t {
  kNoStyle = 0,
  kRightAlign = 1u << 0,
  kCenter = 1u << 1,
  kGroupStart = 1u << 2,     // WS_GROUP: starts a radio group
  kDigitsOnly = 1u << 3,     // ES_NUMBER
  kUpperCase = 1u << 4,      // ES_UPPERCASE
  kReadOnly = 1u << 5,       // ES_READONLY
  kAutoHScroll = 1u << 6,    // ES_AUTOHSCROLL
  kHidden = 1u << 7,         // created without WS_VISIBLE
  kDisabled = 1u << 8,       // WS_DISABLED
  kAlignRight = 1u << 9,     // UDS_ALIGNRIGHT
  kSetBuddyInt = 1u << 10,   // UDS_SETBUDDYINT
  kArrowKeys = 1u << 11,     // UDS_ARROWKEYS
  kAutoBuddy = 1u << 12,     // UDS_AUTOBUDDY
  kDefaultButton = 1u << 13, // BS_DEFPUSHBUTTON
  kSunken = 1u << 14,        // SS_SUNKEN / WS_EX_CLIENTEDGE
  kMultiline = 1u << 15,     // ES_MULTILINE
  kTabStop = 1u << 16,
  kSort = 1u << 17,          // CBS_SORT: a list keeps its entries sorted
};

struct ControlTemplate {
  int id;                 // -1 for IDC_STATIC (no id)
  ControlKind kind;
  const char* text;       // UTF-8 default text, "" for none
  int x, y, cx, cy;       // dialog units
  std::uint32_t style;
  const char* language_key = "";  // key of the text in the language file, "" for none
  int limit = 0;          // edit: maximum characters, 0 for none
  int bitmap = 0;         // picture: bitmap resource id
  // Lists: entries the template itself puts in the list, separated by '\n', in order,
  // each with item data 0 and none selected; "" for an empty list.
  const char* items = "";
};

struct DialogTemplate {
  int id;
  int cx, cy;              // dialog units
  const char* font_face;   // UTF-8
  int point_size;
  std::span<const ControlTemplate> controls;
};

// The template of a dialog by its resource id; null when there is none.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace ui
