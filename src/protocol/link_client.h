#pragma once
// What a link needs from the controller proxy, so that links never include the proxy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/frame_parser.h"

namespace protocol {

class LinkClient {
 public:
  virtual ~LinkClient() = default;

  // The frame parser on the proxy's settings image. Window thread only.
  virtual ParseResult RxD(const std::uint8_t* buffer, std::size_t count) = 0;

  // Queues the proxy's read-all request on the active link (the port search after each
  // open; the network link when its acceptance changes). Any thread.
  virtual int QueueReadAllRequest() = 0;

  // The network link's receive thread hands over one frame from a DMA message and the
  // status bytes of a STATDATA message; the proxy applies them on the window thread.
  virtual void TakeNetworkFrame(std::vector<std::uint8_t> frame) = 0;
  virtual void TakeNetworkStatus(const std::array<std::uint8_t, 8>& status) = 0;
};

}  // namespace protocol
