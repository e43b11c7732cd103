/*
 * Hands out the ids of four window messages. Each is registered by name on the first call and kept
 * in a function-local static, so later calls return the same id without registering again.
 */
#include "protocol/orvane_messages.h"

namespace protocol {

platform::MessageId OrvaneRxDataMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ORVANE__RXDATA");
  return id;
}

platform::MessageId OrvaneRxTimeoutMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ORVANE__RXTIMEOUT");
  return id;
}

platform::MessageId OrvaneUnsavedMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ORVANE__UNSAVED");
  return id;
}

platform::MessageId OrvaneReleasedMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ORVANE__RELEASED");
  return id;
}

}  // namespace protocol
