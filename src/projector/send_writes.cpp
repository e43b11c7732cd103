#include "projector/send_writes.h"

#include "protocol/frame.h"
#include "proxy/COrvaneProc.h"

namespace projector {

void SendWrites(const std::vector<BlockWrite>& writes) {
  COrvaneProc& proxy = TheOrvaneProc();
  // With no link nothing goes out; the image keeps the values all the same.
  for (const BlockWrite& w : writes) protocol::SendBlockWrite(&proxy, w.address, w.data.data(), w.data.size());
}

}  // namespace projector
