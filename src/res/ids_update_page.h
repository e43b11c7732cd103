/*
 * Numbers the controls of the firmware update page as plain constants; apart from the header at
 * 1901 they run without a gap from 10001 to 10012, and each must match the id the dialog gives its
 * control.
 */
#pragma once
// Control ids of the firmware update page (dialog 1801).

inline constexpr int IDC_PAGEUPDATE_HEADER = 1901;
inline constexpr int IDC_FIRMWARE_FRAME_INFO = 10001;
inline constexpr int IDC_FIRMWARE_STATIC_INFO1 = 10002;
inline constexpr int IDC_FIRMWARE_STATIC_INFO2 = 10003;  // version line, a format
inline constexpr int IDC_FIRMWARE_FRAME_UPDATE = 10004;
inline constexpr int IDC_FIRMWARE_STATIC_UPDATE1 = 10005;
inline constexpr int IDC_FIRMWARE_STATIC_UPDATE2 = 10006;
inline constexpr int IDC_FIRMWARE_STATIC_UPDATE3 = 10007;
inline constexpr int IDC_FIRMWARE_EDIT_PATH = 10008;
inline constexpr int IDC_FIRMWARE_BUTTON_BROWSE = 10009;
inline constexpr int IDC_FIRMWARE_BUTTON_START = 10010;
inline constexpr int IDC_FIRMWARE_PROGRESS = 10011;
inline constexpr int IDC_FIRMWARE_BUTTON_STOP = 10012;
