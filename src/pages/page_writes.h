#pragma once
// How the pages send what the user changed: a run of image bytes as one block write,
// through the document to the controller or into the open file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/frame.h"

class CMainDoc;

namespace pages {

struct PageWrite {
  std::uint16_t address;
  std::vector<std::uint8_t> data;
  int wait_ms;  // the wait the link is given; 0 sends without awaiting the acknowledgement
};

// Sends `count` image bytes from `offset`, addressed through the block whose first byte is
// at `block_offset` (CMainDoc::WriteImageRun says where they go).
int WriteImageRun(CMainDoc& document, int offset, int block_offset, std::size_t count,
                  int wait_ms = protocol::kDefaultWait);

// Sees every write before it goes to the controller (tests check the waits with it). Returns
// the previous observer; an empty one removes it.
using PageWriteObserver = std::function<void(const PageWrite&)>;
PageWriteObserver SetPageWriteObserver(PageWriteObserver observer);

}  // namespace pages
