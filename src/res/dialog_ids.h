/*
 * Assigns the numbers by which FindDialogTemplate picks a template and picture controls name their
 * bitmap; two templates sharing an id would make the later one unreachable.
 */
#pragma once
// Resource ids of the dialog templates and bitmaps.

inline constexpr int IDD_MAIN_FORM = 128;
inline constexpr int IDD_UPDATE_PAGE = 1801;
inline constexpr int IDD_BASIC_PAGE = 1802;
inline constexpr int IDD_PROJECTOR_PAGE = 1803;
inline constexpr int IDD_NETWORK_PAGE = 1804;
inline constexpr int IDD_EXT485_PAGE = 1805;
inline constexpr int IDD_PROJECTOR_RS232 = 1811;
inline constexpr int IDD_PROJECTOR_PJLINK = 1812;

inline constexpr int IDB_STATUS_GREEN = 315;
inline constexpr int IDB_STATUS_WARNING = 316;
inline constexpr int IDB_STATUS_GREY = 317;
