#pragma once
// A simulated controller on a pseudo-terminal and on loopback UDP, a scratch folder for
// files and automatic backups, and the environment that points orvane at them only.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "config/setting_names.h"
#include "config/setting_values.h"
#include "orvane_runner.h"
#include "sim/simulator.h"

namespace clitest {

class CliTest : public ::testing::Test {
 public:  // helpers shared by tests take the fixture
  void SetUp() override {
    char pattern[] = "/tmp/orvane-cli-XXXXXX";
    folder_ = mkdtemp(pattern);
    pty_ = sim_.StartPty();
    udp_ = "127.0.0.1:" + std::to_string(sim_.StartUdp("127.0.0.1", 0));
  }
  void TearDown() override {
    sim_.Stop();
    std::filesystem::remove_all(folder_);
  }

  RunOptions Env() const {
    RunOptions options;
    options.env = {{"ORVANE_SERIAL_PORTS", pty_}, {"XDG_DATA_HOME", folder_ + "/data"}};
    return options;
  }
  Result Orvane(const std::vector<std::string>& args) const { return RunOrvane(args, Env()); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }

  // A setting's value as the simulated controller holds it now.
  std::string SimValue(const std::string& name) const {
    const sim::Bytes memory = sim_.Memory();
    config::Image image{};
    std::copy(memory.begin(), memory.end(), image.begin());
    return config::ValueText(*config::FindSetting(name), image);
  }
  void SetSimValue(const std::string& name, const std::string& value) {
    const sim::Bytes memory = sim_.Memory();
    config::Image image{};
    std::copy(memory.begin(), memory.end(), image.begin());
    ASSERT_TRUE(config::SetByName(name, image, value, nullptr));
    sim_.LoadMemory(sim::Bytes(image.begin(), image.end()));
  }

  sim::Simulator sim_;
  std::string pty_;
  std::string udp_;
  std::string folder_;
};

}  // namespace clitest
