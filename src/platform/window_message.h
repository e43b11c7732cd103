#pragma once
// Window messages in the Windows sense: a numeric id with two parameters, delivered to a
// MessageTarget on the thread that owns it.
#include <cstdint>
#include <string_view>

namespace platform {

using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Timers arrive as this message, wParam = timer id (the Windows WM_TIMER value).
inline constexpr MessageId kTimerMessage = 0x0113;

// One value per name for the whole process, the same for every caller; values start at
// 0xC000 like the system's, so they never collide with kTimerMessage or fixed ids.
MessageId RegisterWindowMessage(std::string_view name);

}  // namespace platform
