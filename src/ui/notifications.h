#pragma once
// Command ids and notification codes that pages receive from their controls, with the
// values the Windows headers give them so that page code can compare against either.

namespace ui {

enum Notification : int {
  BN_CLICKED = 0,
  CBN_SELCHANGE = 1,
  CBN_EDITCHANGE = 5,
  EN_KILLFOCUS = 0x0200,
  EN_CHANGE = 0x0300,  // the IPv4 address field reports its edits with this code
  EN_UPDATE = 0x0400,
};

// Enter and Escape arrive as commands with these ids; message boxes answer with them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Returned by list operations for a bad index, as CB_ERR.
inline constexpr int CB_ERR = -1;

}  // namespace ui
