#include "pages/projector/send_writes.h"

#include "document/CMainDoc.h"

namespace projector {

void SendWrites(CMainDoc& document, const std::vector<BlockWrite>& writes) {
  // With no link nothing goes out; the image keeps the values all the same.
  for (const BlockWrite& w : writes) document.WriteBlock(w.address, w.offset, w.data.data(), w.data.size());
}

}  // namespace projector
