#include "pages/page_writes.h"

#include "proxy/COrvaneProc.h"
#include "protocol/settings_image.h"

namespace pages {
namespace {

PageWriteObserver& Observer() {
  static PageWriteObserver observer;
  return observer;
}

}  // namespace

int WriteImageRun(int offset, int block_offset, std::size_t count, int wait_ms) {
  COrvaneProc& proxy = TheOrvaneProc();
  if (!proxy.IsConnected()) return 0;
  const std::optional<protocol::Request> request =
      protocol::BuildImageRange(proxy.Memory(), offset, block_offset, count, wait_ms);
  if (!request) return 0;
  if (Observer()) {
    const std::uint8_t* first = proxy.Image() + offset;
    Observer()(PageWrite{static_cast<std::uint16_t>(protocol::AddressOfOffset(offset)),
                         std::vector<std::uint8_t>(first, first + count), request->wait_ms});
  }
  return protocol::SendRequest(&proxy, *request);
}

PageWriteObserver SetPageWriteObserver(PageWriteObserver observer) {
  PageWriteObserver previous = std::move(Observer());
  Observer() = std::move(observer);
  return previous;
}

}  // namespace pages
