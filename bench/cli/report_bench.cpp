// orvane report as a script runs it: of the simulated controller at 9600 baud over the
// line time of the two read-alls that prove its image; of a saved file; and the size of
// the Korean PDF of a configuration with every field filled.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/setting_names.h"
#include "config/setting_values.h"
#include "sim/simulator.h"
#include "support/timed_process.h"

namespace {

std::string folder;

bench::TimedRun RunOrvane(const std::vector<std::string>& args, const std::string& pty) {
  // No language remembered: the Korean report, the window's default.
  return bench::RunTimed(ORVANE_PATH, args, {{"ORVANE_SERIAL_PORTS=" + pty, "XDG_CONFIG_HOME=" + folder + "/config",
                                              "XDG_DATA_HOME=" + folder + "/data"},
                                             false});
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every text at its longest, in Korean where a person would write Korean, every command
// at its 19 bytes.
sim::Bytes FullConfiguration() {
  const sim::Bytes factory = sim::Simulator::FactoryMemory();
  config::Image image{};
  std::copy(factory.begin(), factory.end(), image.begin());
  const auto set = [&image](const char* name, const std::string& value) {
    if (!config::SetByName(name, image, value, nullptr)) std::printf("could not set %s=%s\n", name, value.c_str());
  };
  set("projector.name", "대회의실 1");
  set("web.host", "monitoring-server.building-a.example.org");
  set("web.path", "/orvane/rooms/report");
  set("web.index", "본관-301");
  const char* rows[] = {"power_on", "power_off", "input1", "input2", "input3", "input4", "video_cut", "video_show"};
  for (const char* row : rows)
    set((std::string("rs232.") + row + ".command").c_str(), "02 50 57 52 20 4F 4E 20 41 42 43 44 45 46 47 48 49 4A 03");
  return sim::Bytes(image.begin(), image.end());
}

}  // namespace

int main() {
  char pattern[] = "/tmp/orvane-report-bench-XXXXXX";
  folder = mkdtemp(pattern);
  constexpr int kRuns = 5;
  sim::Simulator controller;
  controller.LoadMemory(FullConfiguration());
  const std::string pty = controller.StartPty();
  controller.SetBaudRate(9600);
  // Two read-alls (request 6 bytes, reply 467) prove the image, at 10 bits a byte.
  const double line_time = 2 * (6.0 + 467.0) * 10.0 / 9600.0;
  const std::string pdf = folder + "/room.pdf";
  for (const char* format : {"html", "pdf"}) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
      const bench::TimedRun run = RunOrvane({"--port", pty, "report", folder + "/room." + format}, pty);
      if (run.status != 0) {
        std::printf("orvane report (%s) of the controller failed: exit status %d\n", format, run.status);
        return 1;
      }
      times.push_back(run.seconds);
    }
    const double took = Median(times);
    std::printf("orvane --port PTY report room.%-4s at 9600 baud, median of %d %7.3f s  (limit <= line time %.3f s + 0.3 s, ratio %.3f)\n",
                format, kRuns, took, line_time, took / (line_time + 0.3));
  }

  controller.SetBaudRate(0);
  const std::string file = folder + "/room.json";
  if (RunOrvane({"--port", pty, "backup", file}, pty).status != 0) return 1;
  for (const char* format : {"html", "pdf"}) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
      const bench::TimedRun run = RunOrvane({"report", "--file", file, folder + "/file." + format}, "");
      if (run.status != 0) return 1;
      times.push_back(run.seconds);
    }
    const double took = Median(times);
    std::printf("orvane report --file room.json file.%-4s, median of %d     %7.3f s  (limit <= 0.300 s, ratio %.3f)\n", format,
                kRuns, took, took / 0.3);
  }

  const double kilobytes = static_cast<double>(std::filesystem::file_size(pdf)) / 1024.0;
  std::printf("Korean PDF of a full configuration                     %7.1f kB  (limit <= 200 kB, ratio %.3f)\n", kilobytes,
              kilobytes / 200.0);
  std::filesystem::remove_all(folder);
  return 0;
}
