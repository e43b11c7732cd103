/*
 * Adapts the socket class to the link contract without owning it, so that the proxy can drive
 * either kind of link through one pointer.
 */
#pragma once
// The network link behind the link contract.
#include "proxy/link.h"

class COrvaneSock;

namespace proxy {

class NetworkLink final : public Link {
 public:
  explicit NetworkLink(COrvaneSock& sock) : sock_(sock) {}

  LinkKind Kind() const override { return LinkKind::kNetwork; }
  void Open() override;
  void Close() override;
  int SendRequest(const std::uint8_t* frame, std::size_t n, int wait_ms, int awaited_code) override;
  // Holds even before the host has answered, as there is no port to lose.
  bool IsLive() const override { return true; }
  std::string Where() const override;
  void SetRetries(std::uint32_t retries) override;
  void SetOpenAttempts(std::uint32_t attempts) override;
  bool GaveUp() const override;
  std::chrono::milliseconds OpenLimit(std::uint32_t attempts) const override;
  bool Refused() const override;
  bool RequestStatus() override;

 private:
  // The proxy destroys the socket before this wrapper, so a destructor here must not use it.
  COrvaneSock& sock_;
};

}  // namespace proxy
