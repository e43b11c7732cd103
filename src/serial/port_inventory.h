#pragma once
// The serial ports with what sysfs tells about each (driver, USB ids, maker, product,
// serial number, /dev/serial/by-id names): the same list and numbers as the window's port
// search (ORVANE_SERIAL_PORTS honoured), and whether each can be opened now. The tool
// only presents them (`orvane ports`). The kernel console is never listed and never
// opened: it is not a controller, and opening it disturbs the machine.
//
// The probe asks every free port for the controller at the same time: it opens them all,
// sends the read-all request on each, and waits once for the replies.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/settings_image.h"

namespace serial {

enum class PortState { kFree, kInUse, kNoPermission, kMissing, kUnknown };
const char* PortStateName(PortState state);

struct PortDetails {
  int number = 0;
  std::string device;
  std::vector<std::string> by_id;  // /dev/serial/by-id names that lead to the device
  std::string driver;
  std::string usb_vendor_id;  // four hexadecimal digits, USB devices only
  std::string usb_product_id;
  std::string manufacturer;
  std::string product;
  std::string serial_number;
  PortState state = PortState::kUnknown;
  int open_error = 0;  // errno of a failed open
};

struct InventoryOptions {
  std::string sysfs_root = "/sys";
  std::string dev_root = "/dev";
  std::string override_variable = "ORVANE_SERIAL_PORTS";
};

struct Inventory {
  std::vector<PortDetails> ports;
  std::vector<std::string> consoles_left_out;  // named in ORVANE_SERIAL_PORTS, left out as the kernel console
};

// The port list with sysfs details; with check_state each device is opened (without
// changing its line settings) and closed again to tell its state.
Inventory TakeInventory(const InventoryOptions& options, bool check_state);

// The state of a device as an open tells it; the open is closed again at once.
PortState CheckPortState(const std::string& device, int* error = nullptr);

enum class ProbeOutcome { kAnswered, kSilent, kOtherBytes, kBusy, kNoPermission, kFailed, kInterrupted };
const char* ProbeOutcomeName(ProbeOutcome outcome);

struct ProbeResult {
  int number = 0;
  std::string device;
  ProbeOutcome outcome = ProbeOutcome::kFailed;
  std::uint8_t firmware[4] = {};
  std::optional<protocol::ControllerMemory> memory;  // what an answering controller holds
  std::string detail;  // why a port failed, for the user
};

struct ProbeOptions {
  std::chrono::milliseconds wait{1000};  // the read-all request's own wait
  // A reply that has begun may finish after the wait, as on a slow line.
  std::chrono::milliseconds finish_grace{700};
  int interrupt_fd = -1;  // readable when the user interrupted
};

// Asks every port at once; results in the order of `ports`.
std::vector<ProbeResult> ProbePorts(const std::vector<PortDetails>& ports, const ProbeOptions& options);

}  // namespace serial
