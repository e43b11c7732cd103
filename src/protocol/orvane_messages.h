#pragma once
// The window messages that carry the controller's replies to the owner window.
#include "platform/window_message.h"

namespace protocol {

// wParam = reply code, lParam = 0; posted for every reply that carries a code.
platform::MessageId OrvaneRxDataMessage();
// wParam = the awaited code whose reply never came, lParam = 0.
platform::MessageId OrvaneRxTimeoutMessage();
// An awaited block write got no reply, so the controller may not hold the value:
// wParam = the write's controller address, lParam = its byte count. Posted by either link.
platform::MessageId OrvaneUnsavedMessage();
// The request in flight was released without an answer (an empty DMA message): neither
// confirmed nor failed; wParam = the code its reply would have had, lParam = 0.
platform::MessageId OrvaneReleasedMessage();

}  // namespace protocol
