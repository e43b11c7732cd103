/*
 * Numbers the controls of the RS-232 command editor and lets code reach them by row. ProjRsRowBase
 * gives a row's first id and a kProjRs offset picks the control. Only the labels and buttons also
 * have names of their own, which must stay equal to the computed ids.
 */
#pragma once
// Control ids of the RS-232 projector command editor (dialog 1811).

inline constexpr int IDC_PROJRS_STATIC_COMM = 3101;
inline constexpr int IDC_PROJRS_COMBO_BAUDRATE = 3102;
inline constexpr int IDC_PROJRS_COMBO_DATABITS = 3103;
inline constexpr int IDC_PROJRS_COMBO_PARITY = 3104;
inline constexpr int IDC_PROJRS_COMBO_STOPBITS = 3105;
inline constexpr int IDC_PROJRS_STATIC_PROTOCOL = 3111;
inline constexpr int IDC_PROJRS_CHECK_CHARMODE = 3112;
inline constexpr int IDC_PROJRS_STATIC_SENDCNT = 3113;
inline constexpr int IDC_PROJRS_STATIC_TERMTIME = 3114;

// Eight command rows, numbered 1..8; each row's controls are its base id plus an offset.
inline constexpr int kProjRsRowCount = 8;
// Row 1 gives 3121 and row 8 gives 3191; the step of 10 leaves room for the five offsets 0 to 4.
constexpr int ProjRsRowBase(int row) { return 3111 + 10 * row; }

inline constexpr int kProjRsLabel = 0;
// The edit and both lists have no named ids: in row 2 they are 3132, 3133 and 3134.
inline constexpr int kProjRsEdit = 1;      // command text
inline constexpr int kProjRsSendCount = 2; // drop-down list
inline constexpr int kProjRsInterval = 3;  // drop-down list
inline constexpr int kProjRsButton = 4;    // "▶": try the command

inline constexpr int IDC_PROJRS_STATIC_PON = 3121;
inline constexpr int IDC_PROJRS_BUTTON_PON = 3125;
inline constexpr int IDC_PROJRS_STATIC_POFF = 3131;
inline constexpr int IDC_PROJRS_BUTTON_POFF = 3135;
inline constexpr int IDC_PROJRS_STATIC_IN1 = 3141;
inline constexpr int IDC_PROJRS_BUTTON_IN1 = 3145;
inline constexpr int IDC_PROJRS_STATIC_IN2 = 3151;
inline constexpr int IDC_PROJRS_BUTTON_IN2 = 3155;
inline constexpr int IDC_PROJRS_STATIC_IN3 = 3161;
inline constexpr int IDC_PROJRS_BUTTON_IN3 = 3165;
inline constexpr int IDC_PROJRS_STATIC_IN4 = 3171;
inline constexpr int IDC_PROJRS_BUTTON_IN4 = 3175;
inline constexpr int IDC_PROJRS_STATIC_CUT = 3181;
inline constexpr int IDC_PROJRS_BUTTON_CUT = 3185;
inline constexpr int IDC_PROJRS_STATIC_SHOW = 3191;
inline constexpr int IDC_PROJRS_BUTTON_SHOW = 3195;
