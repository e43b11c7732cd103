#pragma once
// Control ids of the main form (dialog 128).

inline constexpr int IDC_STATUS_FRAME = 1011;
inline constexpr int IDC_STATUS_TEXT = 1012;
inline constexpr int IDC_TAB_PLACEHOLDER = 1020;  // its rectangle is where the tabs go
inline constexpr int IDC_TAB_PAGES = 1021;        // the tab control, made at run time
inline constexpr int IDC_BUTTON_SAVE = 1031;      // export all settings, shown while connected
inline constexpr int IDC_BUTTON_LOAD = 1032;      // import all settings, shown while connected
inline constexpr int IDC_BUTTON_FACTORYRESET = 1033;
inline constexpr int IDC_BUTTON_STOP = 1034;        // stops a restore, shown while one runs
inline constexpr int IDC_BUTTON_OPENFILE = 1035;    // opens a configuration file, shown while no controller has answered
inline constexpr int IDC_BUTTON_SAVEFILE = 1036;    // saves the file open, shown with the one above
inline constexpr int IDC_COMBO_CONNECTION = 1135;
inline constexpr int IDC_BUTTON_CONNECT = 1136;
inline constexpr int IDC_COMBO_LANGUAGE = 10068;
inline constexpr int IDC_STATIC_VERSION = 10080;
