#pragma once
// Control ids of the extended-protocol key map page (dialog 1805).

inline constexpr int IDC_PAGEEXT485_HEADER = 1905;
inline constexpr int IDC_EXT485_FRAME = 5201;

// Sixteen key map rows, numbered 1..16; each row's controls are its base id plus an offset.
inline constexpr int kExt485RowCount = 16;
constexpr int Ext485RowBase(int row) { return 5201 + 10 * row; }

inline constexpr int kExt485Label = 0;     // "#01 :"
inline constexpr int kExt485KeyMap = 1;    // drop-down list holding "KEY MAP NONE"
inline constexpr int kExt485Text = 2;      // edit
inline constexpr int kExt485List1 = 3;     // four further drop-down lists, empty
inline constexpr int kExt485List2 = 4;
inline constexpr int kExt485List3 = 5;
inline constexpr int kExt485List4 = 6;
inline constexpr int kExt485Button = 7;    // "▶"
