#pragma once
// The ground of every window test: private configuration, data and home folders, no
// serial port of this machine (the search may try only the pseudo-terminals a test names),
// the utility's command line, and the proxy and document a window works on.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainForm.h"
#include "document/CMainDoc.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"

namespace testing_support {

// `Base` is ::testing::Test or a parameterised test.
template <class Base = ::testing::Test>
class WindowFixture : public Base {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("XDG_CONFIG_HOME", ConfigHome().toUtf8());
    qputenv("XDG_DATA_HOME", DataHome().toUtf8());
    qputenv("HOME", home_.path().toUtf8());
    UseSerialPorts({});
    SetArgs({});
  }
  void TearDown() override {
    form_.reset();
    proxy_.Reset();
  }

  QString ConfigHome() const { return home_.filePath(QStringLiteral("config")); }
  QString DataHome() const { return home_.filePath(QStringLiteral("data")); }

  // The only devices the serial search may open; none by default.
  static void UseSerialPorts(const std::string& devices) {
    qputenv("ORVANE_SERIAL_PORTS", QByteArray::fromStdString(devices));
  }

  // The command line after the program's name.
  static void SetArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "orvane-utility");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
  }

  CMainForm& MakeForm(const std::filesystem::path& module) {
    form_.reset();
    form_ = std::make_unique<CMainForm>(module, document_);
    return *form_;
  }
#ifdef ORVANE_MODULE_DIR
  // The build folder, where the language files are copied.
  CMainForm& MakeForm() { return MakeForm(ORVANE_MODULE_DIR); }
#endif

  bool Connected() const { return proxy_.IsConnected() != 0; }

  QTemporaryDir home_;
  COrvaneProc proxy_;
  CMainDoc document_{proxy_};
  std::unique_ptr<CMainForm> form_;
};

}  // namespace testing_support
