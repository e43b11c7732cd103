/*
 * Adapts the serial class to the link contract without owning it. Attempt limits, give-up, refusal
 * and status requests keep the base class defaults.
 */
#pragma once
// The serial link behind the link contract.
#include "proxy/link.h"

class COrvaneComm;

namespace proxy {

class SerialLink final : public Link {
 public:
  explicit SerialLink(COrvaneComm& comm) : comm_(comm) {}

  LinkKind Kind() const override { return LinkKind::kSerial; }
  void Open() override;
  void Close() override;
  int SendRequest(const std::uint8_t* frame, std::size_t n, int wait_ms, int awaited_code) override;
  bool IsLive() const override;
  std::string Where() const override;
  void SetRetries(std::uint32_t retries) override;
  bool IsSearching() const override;
  void StopSearch() override;
  int PortNumber() const override;
  std::chrono::milliseconds OpenLimit(std::uint32_t attempts) const override;

 private:
  // Must outlive every call made through this link; the proxy creates it first.
  COrvaneComm& comm_;
};

}  // namespace proxy
