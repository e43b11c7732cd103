/*
 * Connects the pty and UDP transports to one controller model. Incoming bytes or datagrams reach
 * it through callbacks, the controller produces the replies, the injector shapes them, and the
 * transport sends the resulting pieces. The model, the options and the injector are shared between
 * the callbacks and the owner's calls, so they are used under mu_. Changes are announced through
 * changed_, which WaitFor sleeps on. Status messages sent unasked come from the tick callbacks and
 * skip the injector.
 */
#include "sim/simulator.h"

#include <stdexcept>

#include "sim/controller.h"
#include "sim/envelope_codec.h"
#include "sim/fault_injector.h"
#include "sim/pty_transport.h"
#include "sim/udp_transport.h"

namespace sim {

Simulator::Simulator(Options options)
    : options_(std::move(options)),
      controller_(std::make_unique<Controller>(FactoryImage(), options_.log)),
      injector_(std::make_unique<FaultInjector>(options_.seed)) {
  controller_->connection_number = options_.connection_number;
  // The controller holds a pointer into options_, so SetFaults assigns over the same object and
  // the controller sees new faults without being told.
  controller_->active_faults = &options_.faults;
  // Throws std::invalid_argument if a configured damage offset lies outside the image.
  SetDamagedBit7(options_.damage_bit7);
}

Simulator::~Simulator() { Stop(); }

std::string Simulator::StartPty() {
  PtyTransport::Hooks hooks;
  hooks.on_bytes = [this](const std::uint8_t* p, std::size_t n, Clock::time_point now) {
    return OnSerial(p, n, now);
  };
  hooks.on_tick = [this](Clock::time_point now) { return OnTick(next_pty_status_, false, now); };
  hooks.tick_period = [this] { return TickPeriod(); };
  // Asked from the transport thread while SetBaudRate may run on another, hence the lock.
  hooks.baud = [this] {
    std::lock_guard lock(mu_);
    return options_.faults.baud;
  };
  auto pty = std::make_unique<PtyTransport>(std::move(hooks));
  std::string path = pty->Open();
  // Stored only once Open has succeeded; if it throws, pty_ keeps its former value. The callbacks
  // can already run before this line, so they must not rely on pty_.
  pty_ = std::move(pty);
  return path;
}

std::uint16_t Simulator::StartUdp(const std::string& host, std::uint16_t port) {
  UdpTransport::Hooks hooks;
  hooks.on_datagram = [this](const std::uint8_t* p, std::size_t n, Clock::time_point now) {
    return OnDatagram(p, n, now);
  };
  hooks.on_tick = [this](Clock::time_point now) { return OnTick(next_udp_status_, true, now); };
  hooks.tick_period = [this] { return TickPeriod(); };
  auto udp = std::make_unique<UdpTransport>(std::move(hooks));
  const std::uint16_t bound = udp->Open(host, port);
  udp_ = std::move(udp);
  return bound;
}

// Must be called without mu_ held: closing the pty joins its thread, which may itself be waiting
// for mu_ inside a callback. A second call finds both pointers empty and does nothing.
void Simulator::Stop() {
  if (pty_) pty_->Close();
  if (udp_) udp_->Close();
  pty_.reset();
  udp_.reset();
}

std::vector<Outgoing> Simulator::OnSerial(const std::uint8_t* p, std::size_t n,
                                          Clock::time_point now) {
  std::vector<Outgoing> outs;
  {
    std::lock_guard lock(mu_);
    for (auto& reply : controller_->FeedSerial(p, n, options_.faults, now)) {
      auto out = injector_->Shape(std::move(reply.bytes), options_.faults, reply.checksummed, {}, {});
      // A dropped or silenced reply has no writes and is not counted. It is still handed on, and
      // the pty's Send ignores it.
      if (!out.writes.empty()) ++controller_->stats.replies;
      outs.push_back(std::move(out));
    }
    // Checked after the replies are shaped, so the read-all that reaches the threshold is still
    // answered and silence starts with the next input. Clearing the threshold keeps a later
    // SetSilent(false) from being undone here.
    if (silent_at_read_alls_ > 0 && controller_->stats.Count(Request::kReadAll) >= silent_at_read_alls_) {
      options_.faults.silent = true;
      silent_at_read_alls_ = 0;
    }
  }
  // Notified after the lock is released, so a woken waiter does not run straight into a mutex
  // still held here.
  changed_.notify_all();
  return outs;
}

std::vector<Outgoing> Simulator::OnDatagram(const std::uint8_t* p, std::size_t n,
                                            Clock::time_point now) {
  std::vector<Outgoing> outs;
  {
    std::lock_guard lock(mu_);
    const Faults& f = options_.faults;
    for (auto& reply : controller_->HandleDatagram(p, n, now)) {
      Bytes merge;
      if (f.merge_datagrams) {
        // A status reply gets a keep-alive beside it, everything else a STATDATA.
        merge = reply[1] == envelope::kStatus + envelope::kReplyOffset
                    ? envelope::Build(envelope::kKeepAlive + envelope::kReplyOffset,
                                      {static_cast<std::uint8_t>(controller_->connection_number)})
                    : controller_->StatDataMessage();
      }
      // Datagram replies are passed as checksummed, so corruption, splitting and duplication can
      // apply to each of them. The foreign message is supplied every time; Shape uses it only when
      // that fault is on.
      auto out = injector_->Shape(std::move(reply), f, true, merge, controller_->ForeignMessage());
      if (!out.writes.empty()) ++controller_->stats.replies;
      outs.push_back(std::move(out));
    }
  }
  changed_.notify_all();
  return outs;
}

// Each transport passes its own next_status, so the pty and UDP schedules run independently. Only
// the serial tick handles the boot loader's idle exit.
std::vector<Outgoing> Simulator::OnTick(Clock::time_point& next_status, bool udp,
                                        Clock::time_point now) {
  std::vector<Outgoing> outs;
  bool any = false;
  {
    std::lock_guard lock(mu_);
    if (!udp) {
      const bool was = controller_->stats.in_boot_loader;
      controller_->LeaveBootLoaderIfIdle(options_.boot_idle_exit, now);
      any = was != controller_->stats.in_boot_loader;
    }
    const auto period = options_.status_every;
    if (period.count() > 0 && !options_.faults.silent) {
      // The zero time point means nothing is scheduled yet. With a 200 ms period first seen at t =
      // 1000 ms, the first status is due at 1200 ms, not at once.
      if (next_status == Clock::time_point{}) next_status = now + period;
      if (now >= next_status) {
        // Counted from now rather than from the missed due time, so a late tick sends one status
        // instead of a burst to catch up.
        next_status = now + period;
        Bytes frame = controller_->StatusFrame();
        Outgoing out;
        out.writes.push_back(udp ? envelope::BuildDma('Z', frame) : std::move(frame));
        outs.push_back(std::move(out));
        ++controller_->stats.unsolicited_status;
        any = true;
      }
    } else {
      // Forgets the schedule while status is off or the simulator is silent, so switching it on
      // again waits a full period.
      next_status = {};
    }
  }
  if (any) changed_.notify_all();
  return outs;
}

// Ticks only while something timed runs (status sent on its own, the boot loader's idle
// exit); an idle controller wakes once a second to notice one starting.
Clock::duration Simulator::TickPeriod() const {
  std::lock_guard lock(mu_);
  const bool timed = options_.status_every.count() > 0 || controller_->stats.in_boot_loader;
  return timed ? Clock::duration(std::chrono::milliseconds(50)) : Clock::duration(std::chrono::seconds(1));
}

// Shared path of the setters: runs f under the lock, then wakes WaitFor so that its condition is
// tested again. As mu_ is held, f must not call a method that locks it.
template <typename F>
void Simulator::Change(F&& f) {
  {
    std::lock_guard lock(mu_);
    f();
  }
  changed_.notify_all();
}

// Returns a copy made under the lock, so the caller's image cannot change halfway through a block
// write.
Bytes Simulator::Memory() const {
  std::lock_guard lock(mu_);
  return controller_->image;
}

Bytes Simulator::Info() const {
  std::lock_guard lock(mu_);
  return controller_->info;
}

Bytes Simulator::FactoryMemory() { return FactoryImage(); }

void Simulator::LoadMemory(const Bytes& image) {
  // Checked before anything is touched, so a rejected image leaves the present memory as it was.
  if (image.size() != kImageSize) {
    throw std::invalid_argument("controller memory is 437 bytes, got " + std::to_string(image.size()));
  }
  Change([&] { controller_->image = image; });
}

void Simulator::SetStatusBytes(const Bytes& status) {
  if (status.size() != 8) throw std::invalid_argument("status is 8 bytes");
  Change([&] { std::copy(status.begin(), status.end(), controller_->info.begin()); });
}

Faults Simulator::GetFaults() const {
  std::lock_guard lock(mu_);
  return options_.faults;
}

// Replaces the whole set in one step, including a silent flag that OnSerial may have switched on.
void Simulator::SetFaults(const Faults& faults) { Change([&] { options_.faults = faults; }); }
void Simulator::SetSeed(std::uint32_t seed) { Change([&] { injector_->Reseed(seed); }); }
void Simulator::SetNoise(double probability, int bytes) {
  Change([&] {
    options_.faults.noise_probability = probability;
    options_.faults.noise_bytes = bytes;
  });
}
void Simulator::SetDropProbability(double p) { Change([&] { options_.faults.drop_probability = p; }); }
void Simulator::SetCorruptChecksum(double p) { Change([&] { options_.faults.corrupt_probability = p; }); }
void Simulator::SetSplitReplies(int parts) { Change([&] { options_.faults.split_parts = parts; }); }
void Simulator::SetMergeDatagrams(bool on) { Change([&] { options_.faults.merge_datagrams = on; }); }
void Simulator::SetReplyDelay(std::chrono::milliseconds d) { Change([&] { options_.faults.reply_delay = d; }); }
void Simulator::SetSilent(bool on) { Change([&] { options_.faults.silent = on; }); }
void Simulator::SetForeignSender(ForeignSender kind) { Change([&] { options_.faults.foreign = kind; }); }
void Simulator::SetBaudRate(int baud) { Change([&] { options_.faults.baud = baud; }); }
void Simulator::SetBootNak(int record, int times, std::uint8_t byte) {
  Change([&] {
    options_.faults.boot_nak_record = record;
    options_.faults.boot_nak_times = times;
    options_.faults.boot_nak_byte = byte;
  });
}
void Simulator::SetBootSilentFrom(int record) { Change([&] { options_.faults.boot_silent_from = record; }); }
void Simulator::SetConnectionNumber(int number) {
  Change([&] {
    options_.connection_number = number;
    controller_->connection_number = number;
  });
}
void Simulator::SetDamagedReadAll(int good) {
  Change([&] { controller_->read_alls_before_damage = good; });
}
void Simulator::SetDamagedBit7(const Bit7Damage& damage) {
  // All offsets are checked before the first assignment, so one bad value leaves the earlier
  // damage settings in force.
  for (const int offset : damage.offsets)
    if (offset < 0 || offset >= static_cast<int>(kImageSize)) throw std::invalid_argument("image offset past 436");
  Change([&] {
    controller_->bit7_offsets = damage.offsets;
    controller_->bit7_good_first = damage.good_first;
    controller_->bit7_replies = damage.replies;
  });
}
void Simulator::SetSilentAfterReadAlls(int answered) {
  Change([&] {
    // Stored as a total, not a countdown: with 3 read-alls already counted and answered = 2, the
    // threshold is 5. Zero or less cancels a pending switch but does not end a silence that has
    // begun.
    silent_at_read_alls_ = answered > 0 ? controller_->stats.Count(Request::kReadAll) + answered : 0;
  });
}

void Simulator::SetLostWriteAddress(int address) {
  Change([&] { controller_->lost_write_address = address; });
}
void Simulator::SetStatusEvery(std::chrono::milliseconds period) {
  Change([&] { options_.status_every = period; });
}

Stats Simulator::GetStats() const {
  std::lock_guard lock(mu_);
  return controller_->stats;
}

void Simulator::ResetStats() {
  Change([&] {
    // This flag is live state rather than a count. Losing it would make TickPeriod treat a running
    // boot loader as idle and fall back to one-second ticks.
    const bool boot = controller_->stats.in_boot_loader;
    controller_->stats = Stats{};
    controller_->stats.in_boot_loader = boot;
  });
}

// Tests done at once and again after each wake-up; at the deadline it returns the result of a last
// test. done runs with mu_ held, so it must look only at the Stats it is given and not call back
// into the simulator.
bool Simulator::WaitFor(const std::function<bool(const Stats&)>& done,
                        std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, deadline, [&] { return done(controller_->stats); });
}

}  // namespace sim
