#pragma once
// How the pages send what the user changed: a run of image bytes as one block write
// through the controller proxy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/frame.h"

namespace pages {

struct PageWrite {
  std::uint16_t address;
  std::vector<std::uint8_t> data;
  int wait_ms;  // the wait the link is given; 0 sends without awaiting the acknowledgement
};

// Sends `count` image bytes from `offset`, addressed through the block whose first byte is
// at `block_offset`. Only while a controller is connected: a link that is still searching
// or linking must not be handed settings meant for a controller it has not found. Returns
// what the proxy returns, 0 when nothing was sent.
int WriteImageRun(int offset, int block_offset, std::size_t count, int wait_ms = protocol::kDefaultWait);

// Sees every write before it goes to the proxy (tests check the waits with it). Returns
// the previous observer; an empty one removes it.
using PageWriteObserver = std::function<void(const PageWrite&)>;
PageWriteObserver SetPageWriteObserver(PageWriteObserver observer);

}  // namespace pages
