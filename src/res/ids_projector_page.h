#pragma once
// Control ids of the projector page (dialog 1803).

inline constexpr int IDC_PAGEPROJ_HEADER = 1903;
inline constexpr int IDC_PROJ_FRAME_NAME = 3001;
inline constexpr int IDC_PROJ_STATIC_NAME = 3002;
inline constexpr int IDC_PROJ_EDIT_NAME = 3003;
inline constexpr int IDC_PROJ_STATIC_TYPE = 3004;
inline constexpr int IDC_PROJ_COMBO_TYPE = 3005;
inline constexpr int IDC_PROJ_BUTTON_FILEIMPORT = 3006;
inline constexpr int IDC_PROJ_BUTTON_FILEEXPORT = 3007;
inline constexpr int IDC_PROJ_FRAME_SUBPAGE = 3008;   // hidden; the sub-pages sit on its rectangle
inline constexpr int IDC_PROJ_BUTTON_RESETDATA = 3009;  // hidden, no action
