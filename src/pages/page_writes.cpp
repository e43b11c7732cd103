/*
 * Passes page writes on to the document and, when an observer is set, hands it a copy of each
 * request's address, data and wait.
 */
#include "pages/page_writes.h"

#include "document/CMainDoc.h"
#include "protocol/settings_image.h"

namespace pages {
namespace {

// One observer serves the whole program; it starts empty, so nothing is reported until one is set.
PageWriteObserver& Observer() {
  static PageWriteObserver observer;
  return observer;
}

}  // namespace

int WriteImageRun(CMainDoc& document, int offset, int block_offset, std::size_t count, int wait_ms) {
  return document.WriteImageRun(offset, block_offset, count, wait_ms, [&](const protocol::Request& request) {
    if (!Observer()) return;
    // The bytes come from the image, so it must already hold the new values.
    const std::uint8_t* first = document.Image() + offset;
    Observer()(PageWrite{static_cast<std::uint16_t>(protocol::AddressOfOffset(offset)),
                         std::vector<std::uint8_t>(first, first + count), request.wait_ms});
  });
}

PageWriteObserver SetPageWriteObserver(PageWriteObserver observer) {
  PageWriteObserver previous = std::move(Observer());
  Observer() = std::move(observer);
  return previous;
}

}  // namespace pages
