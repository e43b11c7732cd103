#pragma once
// Finds controllers on IPv4 networks from a socket of its own, never through the
// connection link: no keep-alives, no status requests, nothing written. Each address gets
// one connection request (paced, so a switch is never flooded); each controller that
// accepts is read once (the read-all) and then told that we leave, so no connection slot
// stays taken. A controller that refuses is listed as busy and asked nothing more.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "protocol/settings_image.h"

namespace network {

enum class ScanState { kReady, kBusy };

struct ScannedController {
  std::uint32_t address = 0;  // host byte order
  ScanState state = ScanState::kReady;
  // The read-all's image and info; none for a busy controller or when the read did not
  // come in time.
  std::optional<protocol::ControllerMemory> memory;
};

struct ScanOptions {
  std::uint16_t port = 65535;
  std::chrono::microseconds pace{1000};         // between two connection requests
  std::chrono::milliseconds answer_wait{1000};  // for CONNECTION replies after the last request
  std::chrono::milliseconds read_wait{1000};    // for each read-all reply
  int interrupt_fd = -1;                        // readable when the user wants to stop
  // Called as each controller is known in full (busy at once, ready after its read).
  std::function<void(const ScannedController&)> on_found;
  std::function<void(std::size_t asked, std::size_t total)> on_progress;
};

struct ScanOutcome {
  std::vector<ScannedController> controllers;  // ascending by address
  int error = 0;            // errno when the socket could not be used
  bool interrupted = false;
};

// `addresses` in host byte order, ascending, each once.
ScanOutcome ScanForControllers(const std::vector<std::uint32_t>& addresses, const ScanOptions& options);

}  // namespace network
