/*
 * Takes each notice's message id from the concrete link class, so users of the contract need
 * neither the serial nor the network header.
 */
#include "proxy/link.h"

#include "network/COrvaneSock.h"
#include "serial/COrvaneComm.h"

namespace proxy {

platform::MessageId PortLostNotice() { return CSerialPort::LostMessage(); }
platform::MessageId PortDeniedNotice() { return COrvaneComm::PortDeniedMessage(); }
platform::MessageId NoAnswerNotice() { return COrvaneSock::NoAnswerMessage(); }
platform::MessageId LinkLostNotice() { return COrvaneSock::LinkLostMessage(); }

}  // namespace proxy
