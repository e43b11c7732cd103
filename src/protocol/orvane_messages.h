#pragma once
// The window messages that carry the controller's replies to the owner window.
#include "platform/window_message.h"

namespace protocol {

// wParam = reply code, lParam = 0; posted for every reply that carries a code.
platform::MessageId OrvaneRxDataMessage();
// wParam = the awaited code whose reply never came, lParam = 0.
platform::MessageId OrvaneRxTimeoutMessage();

}  // namespace protocol
