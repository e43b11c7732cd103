/*
 * Numbers the controls of the basic page in blocks: 2101 onward for the pad, 2201 for the power
 * macro, 2301 for the motors at projector on and 2341 for projector off. The two motor blocks have
 * the same structure, so an id in the second is its counterpart in the first plus 40. Keep that
 * spacing when adding a control, and add it to both blocks.
 */
#pragma once
// Control ids of the basic settings page (dialog 1802).

inline constexpr int IDC_PAGEDEF_HEADER = 1902;

inline constexpr int IDC_PAD_FRAME = 2101;
inline constexpr int IDC_PAD_STATIC_SETTING = 2102;
inline constexpr int IDC_PAD_CHECK_BEEP = 2103;

inline constexpr int IDC_PWRMACRO_FRAME = 2201;
inline constexpr int IDC_PWRMACRO_STATIC_SETTING = 2202;
inline constexpr int IDC_PWRMACRO_STATIC_PON = 2203;
// The power-on pair 2204 and 2205 has its power-off counterpart three higher, at 2207 and 2208.
inline constexpr int IDC_PWRMACRO_CHECK_PONPD = 2204;
inline constexpr int IDC_PWRMACRO_CHECK_PONPROJ = 2205;
inline constexpr int IDC_PWRMACRO_STATIC_POFF = 2206;
inline constexpr int IDC_PWRMACRO_CHECK_POFFPD = 2207;
inline constexpr int IDC_PWRMACRO_CHECK_POFFPROJ = 2208;
inline constexpr int IDC_PWRMACRO_CHECK_PCPD = 2209;

// Projector on: screen and elevation lowered. Each timing edit's up-down is the edit's id + 1.
inline constexpr int IDC_MOTOR_FRAME_PROJON = 2301;
inline constexpr int IDC_MOTOR_STATIC_PROJON1 = 2302;
inline constexpr int IDC_MOTOR_STATIC_PROJON2 = 2303;
// Starts a run of eight ids for M1, from its check box to its last timing label. M2 repeats the
// run eight higher, so check box 2304 pairs with 2312 and delay edit 2306 with 2314.
inline constexpr int IDC_MOTOR_CHECK_PROJONM1 = 2304;
inline constexpr int IDC_MOTOR_FRAME_PROJONM1 = 2305;
inline constexpr int IDC_MOTOR_EDIT_PROJONDELAYM1 = 2306;
inline constexpr int IDC_MOTOR_SPIN_PROJONDELAYM1 = 2307;
inline constexpr int IDC_MOTOR_STATIC_PROJONDELAYM1 = 2308;
// Edit, up-down and label follow one another for the delay and again for the time, which puts each
// time id three above its delay id: 2306 + 3 = 2309.
inline constexpr int IDC_MOTOR_EDIT_PROJONTIMEM1 = 2309;
inline constexpr int IDC_MOTOR_SPIN_PROJONTIMEM1 = 2310;
inline constexpr int IDC_MOTOR_STATIC_PROJONTIMEM1 = 2311;
inline constexpr int IDC_MOTOR_CHECK_PROJONM2 = 2312;
inline constexpr int IDC_MOTOR_FRAME_PROJONM2 = 2313;
inline constexpr int IDC_MOTOR_EDIT_PROJONDELAYM2 = 2314;
inline constexpr int IDC_MOTOR_SPIN_PROJONDELAYM2 = 2315;
inline constexpr int IDC_MOTOR_STATIC_PROJONDELAYM2 = 2316;
inline constexpr int IDC_MOTOR_EDIT_PROJONTIMEM2 = 2317;
inline constexpr int IDC_MOTOR_SPIN_PROJONTIMEM2 = 2318;
inline constexpr int IDC_MOTOR_STATIC_PROJONTIMEM2 = 2319;

// Projector off: screen and elevation raised.
inline constexpr int IDC_MOTOR_FRAME_PROJOFF = 2341;
inline constexpr int IDC_MOTOR_STATIC_PROJOFF1 = 2342;
inline constexpr int IDC_MOTOR_STATIC_PROJOFF2 = 2343;
// Follows the projector-on numbering 40 higher, so 2304 becomes 2344 here and the M2 time edit
// 2317 becomes 2357.
inline constexpr int IDC_MOTOR_CHECK_PROJOFFM1 = 2344;
inline constexpr int IDC_MOTOR_FRAME_PROJOFFM1 = 2345;
inline constexpr int IDC_MOTOR_EDIT_PROJOFFDELAYM1 = 2346;
inline constexpr int IDC_MOTOR_SPIN_PROJOFFDELAYM1 = 2347;
inline constexpr int IDC_MOTOR_STATIC_PROJOFFDELAYM1 = 2348;
inline constexpr int IDC_MOTOR_EDIT_PROJOFFTIMEM1 = 2349;
inline constexpr int IDC_MOTOR_SPIN_PROJOFFTIMEM1 = 2350;
inline constexpr int IDC_MOTOR_STATIC_PROJOFFTIMEM1 = 2351;
inline constexpr int IDC_MOTOR_CHECK_PROJOFFM2 = 2352;
inline constexpr int IDC_MOTOR_FRAME_PROJOFFM2 = 2353;
inline constexpr int IDC_MOTOR_EDIT_PROJOFFDELAYM2 = 2354;
inline constexpr int IDC_MOTOR_SPIN_PROJOFFDELAYM2 = 2355;
inline constexpr int IDC_MOTOR_STATIC_PROJOFFDELAYM2 = 2356;
inline constexpr int IDC_MOTOR_EDIT_PROJOFFTIMEM2 = 2357;
inline constexpr int IDC_MOTOR_SPIN_PROJOFFTIMEM2 = 2358;
inline constexpr int IDC_MOTOR_STATIC_PROJOFFTIMEM2 = 2359;
