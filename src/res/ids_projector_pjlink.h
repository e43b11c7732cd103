/*
 * Gives the controls of the PJLink settings dialog their numeric ids, together with the arithmetic
 * that reaches a row's controls without naming each one. A row's control is ProjPlRowBase(row)
 * plus one of the kProjPl offsets. The named ids spell out the same numbers, so a change to the
 * start or the step must be made in both places.
 */
#pragma once
// Control ids of the PJLink projector settings (dialog 1812).

inline constexpr int IDC_PROJPL_STATIC_NETWORK = 3201;
inline constexpr int IDC_PROJPL_STATIC_IPADDR = 3202;
inline constexpr int IDC_PROJPL_IPADDR = 3203;
inline constexpr int IDC_PROJPL_STATIC_CTRLPORT = 3204;
inline constexpr int IDC_PROJPL_EDIT_CTRLPORT = 3205;
inline constexpr int IDC_PROJPL_SPIN_CTRLPORT = 3206;
inline constexpr int IDC_PROJPL_BUTTON_IPSET = 3207;
inline constexpr int IDC_PROJPL_STATIC_PROTOCOL = 3211;

// Eight function rows, numbered 1..8: label, "▶" button, and for rows 3-6 an input-number edit.
inline constexpr int kProjPlRowCount = 8;
// Row 1 starts at 3221 and row 8 at 3291; row 0 would give 3211, the protocol label, so rows count
// from 1.
constexpr int ProjPlRowBase(int row) { return 3211 + 10 * row; }

inline constexpr int kProjPlLabel = 0;
inline constexpr int kProjPlButton = 1;
// Add this only for rows 3 to 6: row 3 gives 3241 + 2 = 3243, but row 7 gives the check box 3283
// and row 8 the note 3293.
inline constexpr int kProjPlInput = 2;

inline constexpr int IDC_PROJPL_STATIC_PON = 3221;
inline constexpr int IDC_PROJPL_BUTTON_PON = 3222;
inline constexpr int IDC_PROJPL_STATIC_POFF = 3231;
inline constexpr int IDC_PROJPL_BUTTON_POFF = 3232;
inline constexpr int IDC_PROJPL_STATIC_IN1 = 3241;
inline constexpr int IDC_PROJPL_BUTTON_IN1 = 3242;
inline constexpr int IDC_PROJPL_EDIT_IN1 = 3243;
inline constexpr int IDC_PROJPL_STATIC_IN2 = 3251;
inline constexpr int IDC_PROJPL_BUTTON_IN2 = 3252;
inline constexpr int IDC_PROJPL_EDIT_IN2 = 3253;
inline constexpr int IDC_PROJPL_STATIC_IN3 = 3261;
inline constexpr int IDC_PROJPL_BUTTON_IN3 = 3262;
inline constexpr int IDC_PROJPL_EDIT_IN3 = 3263;
inline constexpr int IDC_PROJPL_STATIC_IN4 = 3271;
inline constexpr int IDC_PROJPL_BUTTON_IN4 = 3272;
inline constexpr int IDC_PROJPL_EDIT_IN4 = 3273;
inline constexpr int IDC_PROJPL_STATIC_CUT = 3281;
inline constexpr int IDC_PROJPL_BUTTON_CUT = 3282;
inline constexpr int IDC_PROJPL_CHECK_CUTA = 3283;
inline constexpr int IDC_PROJPL_CHECK_CUTV = 3284;
inline constexpr int IDC_PROJPL_STATIC_SHOW = 3291;
inline constexpr int IDC_PROJPL_BUTTON_SHOW = 3292;

inline constexpr int IDC_PROJPL_STATIC_NOTE_IN1 = 3293;
inline constexpr int IDC_PROJPL_STATIC_NOTE_IN2 = 3294;
inline constexpr int IDC_PROJPL_STATIC_NOTE_IN3 = 3295;
inline constexpr int IDC_PROJPL_STATIC_NOTE_IN4 = 3296;
inline constexpr int IDC_PROJPL_STATIC_NOTE_CUT1 = 3297;
inline constexpr int IDC_PROJPL_STATIC_NOTE_CUT2 = 3298;
