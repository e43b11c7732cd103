#pragma once
// The dialog templates of this folder, each defined in its own file; found by id through
// ui::FindDialogTemplate.
#include "ui/control_template.h"

namespace ui::dialogs {

extern const DialogTemplate kMainForm;          // 128
extern const DialogTemplate kUpdatePage;        // 1801
extern const DialogTemplate kBasicPage;         // 1802
extern const DialogTemplate kProjectorPage;     // 1803
extern const DialogTemplate kNetworkPage;       // 1804
extern const DialogTemplate kExt485Page;        // 1805
extern const DialogTemplate kProjectorRs232;    // 1811
extern const DialogTemplate kProjectorPjLink;   // 1812

// Every dialog uses this face at 9 points.
inline constexpr const char* kDialogFontFace = "나눔고딕코딩";
inline constexpr int kDialogPointSize = 9;

// Style sets shared by several templates.
inline constexpr std::uint32_t kEditStyle = kAutoHScroll | kTabStop;
inline constexpr std::uint32_t kNumberEditStyle = kDigitsOnly | kAutoHScroll | kTabStop;
// Up-down bound to the edit before it, drawn inside that edit's right edge.
inline constexpr std::uint32_t kSpinStyle = kAlignRight | kSetBuddyInt | kArrowKeys | kAutoBuddy;

// A command row's label with its language key, and the key of its "▶" button; the
// RS-232 and PJLink pages share the row layout.
struct RowText {
  const char* label;
  const char* label_key;
  const char* button_key;
};

}  // namespace ui::dialogs
