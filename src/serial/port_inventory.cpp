/*
 * Builds the list of serial ports with what sysfs tells about each, and asks such ports whether a
 * controller answers. TakeInventory fills a port list of its own, adds the sysfs details to each
 * entry and, on request, the state found by a trial open and lock. ProbePorts works in two phases:
 * it first opens the ports one by one and sends the request on each, then a single poll loop
 * gathers replies until no port is pending, the time is up or the user interrupts. An Fd owns each
 * port opened for the probe, so leaving by any path restores and closes it.
 */
#include "serial/port_inventory.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "protocol/frame.h"
#include "protocol/frame_parser.h"
#include "serial/frame_cutter.h"
#include "serial/line_settings.h"
#include "serial/raw_open.h"
#include "serial/open_error.h"
#include "serial/port_discovery.h"

namespace serial {

namespace fs = std::filesystem;

namespace {

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

// A file that is missing or cannot be read gives an empty string, so an attribute the device does
// not publish just leaves its field empty.
std::string ReadTrimmed(const fs::path& path) {
  std::ifstream in(path);
  std::string text;
  if (!in) return text;
  std::getline(in, text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}


// The USB device folder above a tty's device: the first ancestor with idVendor.
std::optional<fs::path> UsbDeviceFolder(const fs::path& device_link, const fs::path& sysfs_root) {
  std::error_code error;
  fs::path folder = fs::canonical(device_link, error);
  if (error) return std::nullopt;
  const fs::path root = fs::canonical(sysfs_root, error);
  if (error) return std::nullopt;
  // For a USB adapter the resolved path typically ends in 1-2/1-2:1.0/ttyUSB0 and idVendor lies in
  // 1-2, found at depth 2. The walk ends at the sysfs root or after twelve folders, so a port with
  // no USB device above it gives nullopt.
  for (int depth = 0; depth < 12 && folder.has_relative_path() && folder != root; ++depth) {
    if (fs::exists(folder / "idVendor", error)) return folder;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

void FillSysfsDetails(PortDetails& port, const InventoryOptions& options) {
  const fs::path class_entry = fs::path(options.sysfs_root) / "class" / "tty" / BaseName(port.device);
  std::error_code error;
  const fs::path device_link = class_entry / "device";
  // A pseudo-terminal has no entry under class/tty, so its driver and USB fields stay empty; the
  // by-id search below runs all the same.
  if (fs::exists(device_link, error)) {
    const fs::path driver = fs::read_symlink(device_link / "driver", error);
    if (!error) port.driver = driver.filename().string();
    if (const auto usb = UsbDeviceFolder(device_link, options.sysfs_root)) {
      port.usb_vendor_id = ReadTrimmed(*usb / "idVendor");
      port.usb_product_id = ReadTrimmed(*usb / "idProduct");
      port.manufacturer = ReadTrimmed(*usb / "manufacturer");
      port.product = ReadTrimmed(*usb / "product");
      port.serial_number = ReadTrimmed(*usb / "serial");
    }
  }
  // Stable names: the links under /dev/serial/by-id that lead to this device.
  const fs::path device_real = fs::weakly_canonical(port.device, error);
  // The constructor sets error anew: a machine without a by-id folder gets an error here, which
  // skips the loop and leaves by_id empty.
  fs::directory_iterator it(fs::path(options.dev_root) / "serial" / "by-id", error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code link_error;
    // symlink_status looks at the entry itself; status would follow the link and report the device
    // node instead.
    if (!fs::is_symlink(it->symlink_status(link_error))) continue;
    if (fs::weakly_canonical(it->path(), link_error) == device_real && !link_error)
      port.by_id.push_back(it->path().string());
  }
  // A folder is read in no particular order, so the names are sorted to give the same result each
  // time.
  std::sort(port.by_id.begin(), port.by_id.end());
}

// A probed port, put back as it was found when the probe is over.
struct Fd {
  RawDevice device;
  // Also runs after a failed open, where CloseRawDevice returns at once because fd is -1.
  ~Fd() { CloseRawDevice(device); }
};

}  // namespace

const char* PortStateName(PortState state) {
  switch (state) {
    case PortState::kFree: return "free";
    case PortState::kInUse: return "in use";
    case PortState::kNoPermission: return "no permission";
    case PortState::kMissing: return "missing";
    case PortState::kUnknown: break;
  }
  return "unknown";
}

const char* ProbeOutcomeName(ProbeOutcome outcome) {
  switch (outcome) {
    case ProbeOutcome::kAnswered: return "answered";
    case ProbeOutcome::kSilent: return "silent";
    case ProbeOutcome::kOtherBytes: return "no controller";
    case ProbeOutcome::kBusy: return "busy";
    case ProbeOutcome::kNoPermission: return "no permission";
    case ProbeOutcome::kFailed: return "failed";
    case ProbeOutcome::kInterrupted: return "interrupted";
  }
  return "failed";
}

// A port shows as in use in two ways: the open itself is refused with such an error, or the open
// succeeds and the lock cannot be had. Closing the descriptor also drops the lock taken here.
PortState CheckPortState(const std::string& device, int* error) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (error) *error = e;
    switch (ClassifyOpenError(e)) {
      case OpenFailure::kNoPermission: return PortState::kNoPermission;
      case OpenFailure::kInUse: return PortState::kInUse;
      case OpenFailure::kMissing: return PortState::kMissing;
      case OpenFailure::kOther: break;
    }
    return PortState::kUnknown;
  }
  // The serial link holds an advisory lock on the port it uses, as other serial programs do.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  // Kept now because the close that follows may change errno.
  const int e = errno;
  ::close(fd);
  if (locked) {
    if (error) *error = e;
    return PortState::kInUse;
  }
  if (error) *error = 0;
  return PortState::kFree;
}

Inventory TakeInventory(const InventoryOptions& options, bool check_state) {
  Inventory inventory;
  PortDiscoveryOptions discovery;
  discovery.sysfs_root = options.sysfs_root;
  discovery.dev_root = options.dev_root;
  discovery.override_variable = options.override_variable;
  // The list leaves the console out; the user hears of it only when they named it.
  inventory.consoles_left_out = RequestedConsoleDevices(discovery);
  // A separate list, not the process-wide one, so these roots apply and the cursor of a running
  // port search does not move.
  CPortList list(discovery);
  list.RefreshPortList();
  for (const PortEntry& entry : list.Entries()) {
    PortDetails port;
    port.number = entry.number;
    port.device = entry.path;
    FillSysfsDetails(port, options);
    if (check_state) port.state = CheckPortState(port.device, &port.open_error);
    inventory.ports.push_back(std::move(port));
  }
  return inventory;
}

std::vector<ProbeResult> ProbePorts(const std::vector<PortDetails>& ports, const ProbeOptions& options) {
  struct Probe {
    ProbeResult result;
    // Null for a port that failed in the first phase; such a probe is also marked done, and the
    // poll loop relies on that.
    std::unique_ptr<Fd> fd;
    std::vector<std::uint8_t> received;
    bool done = false;
    bool started_reply = false;
  };
  std::vector<Probe> probes(ports.size());
  const protocol::Request read_all = protocol::BuildReadAll();
  for (std::size_t i = 0; i < ports.size(); ++i) {
    Probe& probe = probes[i];
    probe.result.number = ports[i].number;
    probe.result.device = ports[i].device;
    auto fd = std::make_unique<Fd>();
    fd->device = OpenRawDevice(ports[i].device);
    const auto fail = [&probe](ProbeOutcome outcome, int error) {
      probe.result.outcome = outcome;
      probe.result.detail = std::strerror(error);
      probe.done = true;
    };
    if (fd->device.fd < 0) {
      const int e = fd->device.error;
      const OpenFailure failure = ClassifyOpenError(e);
      fail(failure == OpenFailure::kNoPermission ? ProbeOutcome::kNoPermission
           : failure == OpenFailure::kInUse      ? ProbeOutcome::kBusy
                                                         : ProbeOutcome::kFailed,
           e);
      continue;
    }
    const auto raw = BuildRawTermios(fd->device.saved, LineSettings{});
    // When no raw settings could be built there is no errno to report, so EINVAL stands in.
    // Leaving the iteration destroys the local fd, which puts the port back.
    if (!raw || ::tcsetattr(fd->device.fd, TCSANOW, &*raw) != 0) {
      fail(ProbeOutcome::kFailed, raw ? errno : EINVAL);
      continue;
    }
    ::tcflush(fd->device.fd, TCIOFLUSH);
    const auto written = ::write(fd->device.fd, read_all.frame.data(), read_all.frame.size());
    // The descriptor is non-blocking, so a write may take only part of the frame. That counts as a
    // failure too, with EIO because a short write sets no errno.
    if (written != static_cast<ssize_t>(read_all.frame.size())) {
      fail(ProbeOutcome::kFailed, written < 0 ? errno : EIO);
      continue;
    }
    // Until this point the outcome is the default kFailed; now the request is out, and silence is
    // the result unless bytes arrive.
    probe.result.outcome = ProbeOutcome::kSilent;
    probe.fd = std::move(fd);
  }

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto wait_until = start + options.wait;
  const auto grace_until = wait_until + options.finish_grace;
  protocol::ControllerMemory scratch{};
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> owners;
    bool any_started = false;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      // Skipping finished probes also keeps the null fd of a failed one from being used.
      if (probes[i].done) continue;
      fds.push_back({probes[i].fd->device.fd, POLLIN, 0});
      owners.push_back(i);
      any_started = any_started || probes[i].started_reply;
    }
    if (fds.empty()) break;
    const auto now = Clock::now();
    // One port with a reply under way extends the wait for all pending ports: with the defaults
    // the loop then ends at 1700 ms instead of 1000 ms.
    const auto until = any_started ? grace_until : wait_until;
    if (now >= until) break;
    // Added last, so that fds[k] still belongs to owners[k] and the interrupt is found at
    // fds.back().
    if (options.interrupt_fd >= 0) fds.push_back({options.interrupt_fd, POLLIN, 0});
    // The cast rounds down, so 0.4 ms left would become a poll of 0 ms and the loop would spin;
    // adding 1 makes it sleep.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left));
    // After EINTR the revents are still the zeros set above, so the round does nothing and the
    // deadline is checked again.
    if (ready < 0 && errno != EINTR) break;
    if (options.interrupt_fd >= 0 && (fds.back().revents & POLLIN)) {
      // Ports that have already answered or failed keep their outcome.
      for (Probe& probe : probes)
        if (!probe.done) probe.result.outcome = ProbeOutcome::kInterrupted, probe.done = true;
      break;
    }
    for (std::size_t k = 0; k < owners.size(); ++k) {
      // A hang-up or error without POLLIN goes on to the read as well, which tells what happened.
      if (fds[k].revents == 0) continue;
      Probe& probe = probes[owners[k]];
      std::uint8_t buffer[512];
      const auto n = ::read(probe.fd->device.fd, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        probe.result.outcome = ProbeOutcome::kFailed;
        probe.result.detail = n == 0 ? "the device went away" : std::strerror(errno);
        probe.done = true;
        continue;
      }
      probe.received.insert(probe.received.end(), buffer, buffer + n);
      // Cut as the link does; the first image reply answers the probe.
      const CutResult cut = CutReplies(
          probe.received.data(), probe.received.size(),
          [&scratch](const std::uint8_t* bytes, std::size_t size) { return protocol::ParseFrame(bytes, size, scratch); },
          [&](const protocol::ParseResult& parsed, const std::uint8_t*) {
            if (parsed.reply_code != protocol::kCodeImage) return true;
            probe.result.outcome = ProbeOutcome::kAnswered;
            std::memcpy(probe.result.firmware, scratch.info + protocol::kInfoFirmwareVersion, 4);
            // Copied at once, because scratch is shared and the next frame parsed, perhaps from
            // another port, overwrites it.
            probe.result.memory = scratch;
            probe.done = true;
            return false;
          });
      // Bytes not used yet stay at the front, so a reply split over several reads is completed by
      // the next one.
      probe.received.erase(probe.received.begin(), probe.received.begin() + static_cast<long>(cut.used));
      if (cut.reply_begun) probe.started_reply = true;
      // Provisional: a port that sends noise first is marked here, and a later image reply still
      // turns it into kAnswered.
      if (!probe.done && probe.result.outcome == ProbeOutcome::kSilent) probe.result.outcome = ProbeOutcome::kOtherBytes;
    }
  }
  std::vector<ProbeResult> results;
  for (Probe& probe : probes) {
    if (probe.result.outcome == ProbeOutcome::kSilent) probe.result.detail = "no answer within the read-all wait";
    if (probe.result.outcome == ProbeOutcome::kOtherBytes) probe.result.detail = "answered with bytes that are no controller reply";
    // Restores and closes the port, so the devices are free again when the results are returned.
    probe.fd.reset();
    results.push_back(probe.result);
  }
  return results;
}

}  // namespace serial
