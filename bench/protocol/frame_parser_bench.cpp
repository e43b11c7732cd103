// Frame parser throughput on a long received stream: replies of every size mixed with
// line noise, cut into frames the way a link does (drop one byte when no frame starts
// there, the whole reply when one is accepted). Prints MB/s and the ratio to the
// 960 bytes/s a 9600-baud 8-N-1 line carries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "protocol/frame.h"
#include "protocol/frame_parser.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kLineBytesPerSecond = 960.0;
constexpr double kTargetMegabytesPerSecond = 100.0;

Bytes Reply(std::uint8_t letter, const Bytes& payload) {
  Bytes frame(payload.size() + protocol::kShortestFrame);
  frame[0] = protocol::kFrameStart;
  frame[1] = protocol::kFrameMark;
  frame[2] = protocol::kFrameVersion;
  frame[3] = letter;
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  frame[frame.size() - 2] = protocol::Checksum(frame.data(), frame.size());
  frame[frame.size() - 1] = protocol::kFrameEnd;
  return frame;
}

Bytes AddressData(std::uint16_t address, std::size_t count, std::mt19937& rng) {
  Bytes payload = {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                   static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
  for (std::size_t i = 0; i < count; ++i) payload.push_back(static_cast<std::uint8_t>(rng()));
  return Reply(protocol::kReplyAddressData, payload);
}

// About 4 MB: image replies, address data, status, acknowledgements, and noise bursts
// (some of them starting like a frame) between them.
Bytes MakeStream() {
  std::mt19937 rng(960);
  Bytes image_payload(4 + 20 + protocol::kImageSize);
  for (auto& b : image_payload) b = static_cast<std::uint8_t>(rng());
  const Bytes image = Reply(protocol::kReplyImage, image_payload);
  const Bytes status = Reply(protocol::kReplyStatus, Bytes(8, 0x40));
  const Bytes ack = Reply(protocol::kReplyRunCommand, {});

  Bytes stream;
  while (stream.size() < 4'000'000) {
    const Bytes* pick = nullptr;
    Bytes data;
    switch (rng() % 6) {
      case 0: pick = &image; break;
      case 1: pick = &status; break;
      case 2: pick = &ack; break;
      case 3: data = AddressData(0x100 + rng() % 0xCE, 1 + rng() % 40, rng); pick = &data; break;
      case 4: {  // a reply damaged on the line: skipped byte by byte
        data = AddressData(0x200, 60, rng);
        data[20] ^= 0x01;
        pick = &data;
        break;
      }
      default: {
        data.resize(1 + rng() % 64);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        if (rng() % 4 == 0) data[0] = protocol::kFrameStart;
        pick = &data;
        break;
      }
    }
    stream.insert(stream.end(), pick->begin(), pick->end());
  }
  return stream;
}

// Returns the number of replies accepted.
std::size_t ParseStream(const Bytes& stream, protocol::ControllerMemory& memory) {
  std::size_t at = 0;
  std::size_t replies = 0;
  while (at < stream.size()) {
    const protocol::ParseResult parsed = protocol::ParseFrame(stream.data() + at,
                                                              stream.size() - at, memory);
    if (parsed.result == 0) break;  // the stream ends inside a frame
    if (parsed.result > 1) ++replies;
    at += parsed.result;
  }
  return replies;
}

void BM_ParseReceivedStream(benchmark::State& state) {
  const Bytes stream = MakeStream();
  protocol::ControllerMemory memory{};
  std::size_t replies = 0;
  for (auto _ : state) {
    replies = ParseStream(stream, memory);
    benchmark::DoNotOptimize(replies);
    benchmark::ClobberMemory();
  }
  const double bytes = static_cast<double>(stream.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
  state.counters["x9600baud"] = benchmark::Counter(bytes / kLineBytesPerSecond,
                                                   benchmark::Counter::kIsRate);
  state.counters["replies"] = static_cast<double>(replies);
}
BENCHMARK(BM_ParseReceivedStream)->Unit(benchmark::kMillisecond);

// The console report, plus one plain summary line with the target.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto found = run.counters.find("MB/s");
      if (found != run.counters.end()) megabytes_per_second_ = found->second.value;
    }
  }
  double megabytes_per_second() const { return megabytes_per_second_; }

 private:
  double megabytes_per_second_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double mbps = reporter.megabytes_per_second();
  std::printf("frame parser: %.1f MB/s, %.0f times a 9600-baud line (960 bytes/s); "
              "target %.0f MB/s: %s\n",
              mbps, mbps * 1e6 / kLineBytesPerSecond, kTargetMegabytesPerSecond,
              mbps >= kTargetMegabytesPerSecond ? "met" : "NOT met");
  benchmark::Shutdown();
  return 0;
}
