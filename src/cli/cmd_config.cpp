// orvane read, get, set, backup, restore, diff: the controller's settings by name, and
// configuration files, also offline on a saved file (--file).
#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/progress.h"
#include "cli/wait.h"
#include "config/auto_backup.h"
#include "config/configuration_diff.h"
#include "config/configuration_file.h"
#include "config/configuration_restore.h"
#include "config/setting_values.h"
#include "protocol/reply_match.h"

namespace cli {
namespace {

using config::Configuration;
using config::Image;
using config::Setting;

QString Q(const std::string& text) { return QString::fromStdString(text); }
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

int LoadConfiguration(Console& console, const std::string& path, Configuration& out) {
  const config::FileResult result = config::ReadConfigurationFile(Q(path), &out);
  if (result.ok()) return kExitOk;
  console.Message(result.message);
  return kExitBadFile;
}

// Where settings come from: the controller, or a saved file (--file).
struct Settings {
  Image image{};
  std::optional<Configuration> file;  // set when working offline
  // Settings a partial profile names; every setting otherwise.
  std::vector<const Setting*> present;
};

int LoadSettings(Context& context, const CommandArgs& args, Settings& settings) {
  const std::string path = args.Value("--file");
  if (!path.empty()) {
    Configuration configuration;
    if (const int status = LoadConfiguration(context.console, path, configuration); status != kExitOk) return status;
    settings.image = configuration.ApplyTo(configuration.image.value_or(Image{}));
    if (configuration.IsPartial()) {
      for (const config::NamedValue& named : configuration.settings) settings.present.push_back(named.setting);
    }
    settings.file = std::move(configuration);
  } else {
    if (const int status = context.Connect(); status != kExitOk) return status;
    settings.image = config::ImageOf(context.session->Memory());
  }
  if (settings.present.empty() && !(settings.file && settings.file->IsPartial()))
    for (const Setting& setting : config::AllSettings()) settings.present.push_back(&setting);
  return kExitOk;
}

std::string HexAddress(std::uint16_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%03X", static_cast<unsigned>(address));
  return text;
}

bool Present(const Settings& settings, const Setting* setting) {
  return std::find(settings.present.begin(), settings.present.end(), setting) != settings.present.end();
}

// Writes the chosen settings of `target` to the controller, reads back and compares.
int WriteAndVerify(Context& context, const Image& target, std::vector<const Setting*> chosen, const std::string& what,
                   bool show_progress) {
  Console& console = context.console;
  Session& session = *context.session;
  config::ConfigurationRestore restore(session.Proxy(), session.Proxy().Memory());
  // The link sends a write again when its reply does not come: the restore waits for that.
  restore.SetSlack(config::ConfigurationRestore::kDefaultSlack +
                   std::chrono::milliseconds(protocol::RepeatSlackMs(session.Proxy().Retries())));
  session.SetReplyObserver([&restore](int code, bool timeout) {
    if (timeout)
      restore.OnTimeout(code);
    else
      restore.OnReply(code);
  });
  const auto steps = static_cast<std::uint64_t>(config::PlanWrites(chosen).size() + 1);
  std::optional<Progress> progress;
  if (show_progress) progress.emplace(console, what, steps, "steps");
  std::optional<config::RestoreReport> report;
  restore.Start(
      target, chosen,
      [&report](const config::RestoreReport& finished) {
        report = finished;
        WakeWait();
      },
      [&progress](int done, int) {
        if (progress) progress->Update(static_cast<std::uint64_t>(done));
      });
  // The restore times every step itself; this only bounds a wait that nothing ends.
  const auto limit = std::chrono::milliseconds(static_cast<long>(steps) * 8000);
  WaitUntil([&report] { return report.has_value(); }, limit);
  session.SetReplyObserver({});
  if (!report) {
    restore.Cancel();
    if (progress) progress->Finish("stopped");
    console.Message(what + ": stopped; the controller may hold part of the change (run it again)");
    return kExitFailed;
  }
  if (progress) progress->Finish(report->Success() ? "done" : "failed");

  const Image now = config::ImageOf(session.Memory());
  for (const config::BlockWrite& write : report->unacknowledged) {
    // Told by the settings the write carried, so the user knows what may not be saved.
    bool named = false;
    for (const Setting* setting : chosen) {
      if (setting->offset < write.offset || setting->offset >= write.offset + write.count) continue;
      console.Message(what + ": " + std::string(setting->name) + " (" + HexAddress(setting->Address()) +
                      ") was not acknowledged");
      named = true;
    }
    if (!named)
      console.Message(what + ": the write of " + std::to_string(write.count) + " bytes at address " +
                      HexAddress(write.address) + " was not acknowledged");
  }
  for (const config::BlockWrite& write : report->not_sent)
    console.Message(what + ": the write of " + std::to_string(write.count) + " bytes at address " +
                    std::to_string(write.address) + " could not be sent");
  QJsonArray mismatches;
  for (const Setting* setting : report->not_verified) {
    const std::string meant = config::ValueText(*setting, target);
    const std::string read = config::ValueText(*setting, now);
    if (report->read_back)
      console.Message(what + ": " + std::string(setting->name) + " reads back " + read + ", not " + meant);
    mismatches.append(QJsonObject{{"name", Q(setting->name)}, {"meant", Q(meant)}, {"read_back", Q(read)}});
  }
  if (console.Json()) {
    QJsonArray written;
    for (const Setting* setting : chosen) written.append(Q(setting->name));
    console.Document(QJsonObject{{"written", written},
                                 {"writes", static_cast<int>(report->writes.size())},
                                 {"unacknowledged", static_cast<int>(report->unacknowledged.size())},
                                 {"read_back", report->read_back},
                                 {"verified", static_cast<int>(report->verified.size())},
                                 {"not_verified", mismatches}});
  }
  if (!report->read_back) {
    console.Message(what + ": the controller did not answer the read-back; nothing is verified");
    return kExitFailed;
  }
  if (!report->not_verified.empty()) return kExitMismatch;
  if (!console.Json())
    console.Line(what + ": " + std::to_string(report->verified.size()) + " settings written in " +
                 std::to_string(report->writes.size()) + " writes and verified by read-back");
  return kExitOk;
}

int NoOperands(Console& console, const CommandArgs& args, const char* name) {
  if (args.operands.empty()) return kExitOk;
  console.Message(std::string(name) + " takes no operands\nTry 'orvane " + name + " --help'.");
  return kExitUsage;
}

int OneOrTwoFiles(Console& console, const CommandArgs& args, const char* name, std::size_t most) {
  if (!args.operands.empty() && args.operands.size() <= most) return kExitOk;
  console.Message(std::string(name) + (most == 1 ? " takes one FILE" : " takes FILE [FILE2]") + "\nTry 'orvane " +
                  name + " --help'.");
  return kExitUsage;
}

}  // namespace

int ReadImageAgain(Context& context, const std::string& what) {
  const Image first = config::ImageOf(context.session->Memory());
  const Ack ack = context.session->ReadAll();
  if (ack != Ack::kAcknowledged) return ReportAck(context.console, ack, what + ": reading the controller again");
  if (config::ImageOf(context.session->Memory()) != first) {
    context.console.Message(what + ": the controller gave two different configurations when read twice (a damaged "
                            "reply?); nothing was written");
    return kExitFailed;
  }
  return kExitOk;
}

int KeepAutomaticBackup(Context& context, const CommandArgs& args, std::string& path) {
  if (args.Has("--no-backup")) {
    context.console.Message("no automatic backup (--no-backup)");
    return kExitOk;
  }
  if (const int status = ReadImageAgain(context, "automatic backup"); status != kExitOk) {
    context.console.Message("without a backup nothing was changed (--no-backup goes on without one)");
    return status;
  }
  const config::BackupResult backup = config::SaveAutoBackup(context.session->Memory());
  if (!backup.ok) {
    context.console.Message("cannot keep an automatic backup (" + backup.error +
                            "); nothing was changed (--no-backup goes on without one)");
    return kExitFailed;
  }
  path = backup.path.toStdString();
  context.console.Message("automatic backup: " + path);
  return kExitOk;
}

int RunRead(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (const int status = NoOperands(console, args, "read"); status != kExitOk) return status;
  Settings settings;
  if (const int status = LoadSettings(context, args, settings); status != kExitOk) return status;
  if (console.Json()) {
    QJsonObject values;
    for (const Setting* setting : settings.present) values[Q(setting->name)] = Q(config::ValueText(*setting, settings.image));
    QJsonObject document{{"settings", values}};
    if (!settings.file) {
      document["firmware"] = Q(config::FirmwareText(context.session->Memory().info));
      document["mac"] = Q(config::MacText(settings.image));
    }
    console.Document(document);
    return kExitOk;
  }
  for (const Setting* setting : settings.present)
    console.Line(std::string(setting->name) + "=" + config::ValueText(*setting, settings.image));
  return kExitOk;
}

int RunGet(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (args.operands.empty()) {
    console.Message("get takes one or more setting names\nTry 'orvane get --help'.");
    return kExitUsage;
  }
  for (const std::string& name : args.operands) {
    if (config::FindSetting(name) == nullptr) {
      console.Message("unknown setting '" + name + "' (orvane read lists them)");
      return kExitUsage;
    }
  }
  Settings settings;
  if (const int status = LoadSettings(context, args, settings); status != kExitOk) return status;
  QJsonObject values;
  for (const std::string& name : args.operands) {
    const Setting* setting = config::FindSetting(name);
    if (!Present(settings, setting)) {
      console.Message(name + " is not in " + args.Value("--file") + " (a partial profile)");
      return kExitFailed;
    }
    const std::string value = config::ValueText(*setting, settings.image);
    if (console.Json())
      values[Q(name)] = Q(value);
    else
      console.Line(value);
  }
  if (console.Json()) console.Document(values);
  return kExitOk;
}

int RunSet(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (args.operands.empty()) {
    console.Message("set takes one or more NAME=VALUE\nTry 'orvane set --help'.");
    return kExitUsage;
  }
  // Every assignment is checked before anything is written.
  struct Assignment {
    const Setting* setting;
    std::string value;
  };
  std::vector<Assignment> assignments;
  for (const std::string& operand : args.operands) {
    const auto equals = operand.find('=');
    if (equals == std::string::npos || equals == 0) {
      console.Message("'" + operand + "' is not NAME=VALUE");
      return kExitUsage;
    }
    const std::string name = operand.substr(0, equals);
    const Setting* setting = config::FindSetting(name);
    if (setting == nullptr) {
      console.Message("unknown setting '" + name + "' (orvane read lists them)");
      return kExitUsage;
    }
    Image scratch{};
    std::string error;
    if (!config::StoreValueText(*setting, scratch, operand.substr(equals + 1), &error)) {
      console.Message(name + ": " + error);
      return kExitUsage;
    }
    assignments.push_back({setting, operand.substr(equals + 1)});
  }

  const std::string path = args.Value("--file");
  if (!path.empty()) {
    Configuration configuration;
    if (const int status = LoadConfiguration(console, path, configuration); status != kExitOk) return status;
    if (configuration.IsPartial()) {
      // A profile keeps naming just its settings: each value replaces or joins them.
      for (const Assignment& a : assignments) {
        Image scratch{};
        config::StoreValueText(*a.setting, scratch, a.value, nullptr);
        const std::string canonical = config::ValueText(*a.setting, scratch);
        auto& named = configuration.settings;
        const auto it = std::find_if(named.begin(), named.end(),
                                     [&a](const config::NamedValue& n) { return n.setting == a.setting; });
        if (it != named.end()) {
          it->value = canonical;
        } else {
          named.push_back({a.setting, canonical});
        }
      }
      std::sort(configuration.settings.begin(), configuration.settings.end(),
                [](const config::NamedValue& x, const config::NamedValue& y) { return x.setting < y.setting; });
    } else {
      Image image = configuration.ApplyTo(*configuration.image);
      for (const Assignment& a : assignments) config::StoreValueText(*a.setting, image, a.value, nullptr);
      protocol::ControllerMemory memory{};
      std::memcpy(memory.image, image.data(), image.size());
      Configuration edited = config::ConfigurationOf(memory);
      edited.firmware = configuration.firmware;
      configuration = std::move(edited);
    }
    const config::FileResult written = config::WriteConfigurationFile(Q(path), configuration);
    if (!written.ok()) {
      console.Message(written.message);
      return kExitFailed;
    }
    if (console.Json()) {
      QJsonObject values;
      for (const Assignment& a : assignments) values[Q(a.setting->name)] = Q(a.value);
      console.Document(QJsonObject{{"file", Q(path)}, {"set", values}});
    }
    return kExitOk;
  }

  if (const int status = context.Connect(); status != kExitOk) return status;
  const Image current = config::ImageOf(context.session->Memory());
  Image target = current;
  std::vector<const Setting*> chosen;
  for (const Assignment& a : assignments) {
    config::StoreValueText(*a.setting, target, a.value, nullptr);
    if (std::find(chosen.begin(), chosen.end(), a.setting) == chosen.end()) chosen.push_back(a.setting);
  }
  std::sort(chosen.begin(), chosen.end());
  return WriteAndVerify(context, target, chosen, "set", false);
}

int RunBackup(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (const int status = OneOrTwoFiles(console, args, "backup", 1); status != kExitOk) return status;
  if (const int status = context.Connect(); status != kExitOk) return status;
  if (const int status = ReadImageAgain(context, "backup"); status != kExitOk) return status;
  const Configuration configuration = config::ConfigurationOf(context.session->Memory());
  const std::string& path = args.operands[0];
  const config::FileResult written = config::WriteConfigurationFile(Q(path), configuration);
  if (!written.ok()) {
    console.Message(written.message);
    return kExitFailed;
  }
  if (path == "-")
    console.Message("configuration written to standard output");
  else if (console.Json())
    console.Document(QJsonObject{{"file", Q(path)}, {"mac", Q(configuration.mac)}, {"firmware", Q(configuration.firmware)}});
  else
    console.Line("saved " + path);
  return kExitOk;
}

int RunRestore(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (const int status = OneOrTwoFiles(console, args, "restore", 1); status != kExitOk) return status;
  Configuration configuration;
  if (const int status = LoadConfiguration(console, args.operands[0], configuration); status != kExitOk) return status;
  if (const int status = context.Connect(); status != kExitOk) return status;
  const Image current = config::ImageOf(context.session->Memory());
  const Image wanted = configuration.ApplyTo(current);
  const bool with_mac = args.Has("--with-mac");
  const bool same_controller = !configuration.mac.empty() && configuration.mac == config::MacText(current);
  const bool with_identity = args.Has("--with-identity") || same_controller;

  std::vector<const Setting*> chosen;
  std::vector<const Setting*> kept;
  for (const Setting& setting : config::AllSettings()) {
    if (config::SameValue(setting, current, wanted)) continue;
    const bool keep = (setting.identity == config::Identity::kMac && !with_mac) ||
                      (setting.identity == config::Identity::kNetwork && !with_identity);
    (keep ? kept : chosen).push_back(&setting);
  }
  for (const Setting* setting : kept)
    console.Message("kept " + std::string(setting->name) + "=" + config::ValueText(*setting, current) +
                    (setting->identity == config::Identity::kMac
                         ? " (--with-mac writes the file's)"
                         : " (the file is from another controller; --with-identity writes the file's)"));
  if (args.Has("--dry-run") || chosen.empty()) {
    if (console.Json()) {
      QJsonArray changes;
      for (const Setting* setting : chosen)
        changes.append(QJsonObject{{"name", Q(setting->name)},
                                   {"controller", Q(config::ValueText(*setting, current))},
                                   {"file", Q(config::ValueText(*setting, wanted))}});
      QJsonArray kept_names;
      for (const Setting* setting : kept) kept_names.append(Q(setting->name));
      console.Document(QJsonObject{{"would_write", changes},
                                   {"writes", static_cast<int>(config::PlanWrites(chosen).size())},
                                   {"kept", kept_names}});
    } else {
      for (const Setting* setting : chosen)
        console.Line(std::string(setting->name) + ": " + config::ValueText(*setting, current) + " -> " +
                     config::ValueText(*setting, wanted));
      if (chosen.empty()) console.Message("restore: the controller already holds the file's settings");
    }
    return kExitOk;
  }
  return WriteAndVerify(context, wanted, chosen, "restore", true);
}

int RunDiff(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (const int status = OneOrTwoFiles(console, args, "diff", 2); status != kExitOk) return status;
  std::vector<std::string> files = args.operands;
  if (!args.Value("--file").empty()) files.insert(files.begin(), args.Value("--file"));
  if (files.size() > 2) {
    console.Message("diff compares two things: FILE with the controller, or two files");
    return kExitUsage;
  }
  Configuration second;
  if (const int status = LoadConfiguration(console, files.back(), second); status != kExitOk) return status;
  Image left{};
  std::string left_name = "controller";
  if (files.size() == 2) {
    Configuration first;
    if (const int status = LoadConfiguration(console, files.front(), first); status != kExitOk) return status;
    left = first.ApplyTo(first.image.value_or(Image{}));
    left_name = files.front();
    if (first.IsPartial() && second.IsPartial()) {
      // Two profiles: what each names, over the same empty base.
      left = first.ApplyTo(Image{});
    }
  } else {
    if (const int status = context.Connect(); status != kExitOk) return status;
    left = config::ImageOf(context.session->Memory());
  }
  // A partial profile only speaks for the settings it names.
  const Image right = second.ApplyTo(left);
  const config::Comparison comparison = config::Compare(left, right);
  if (console.Json()) {
    QJsonArray differ;
    for (const config::Difference& d : comparison.differ)
      differ.append(QJsonObject{{"name", Q(d.setting->name)}, {"left", Q(d.controller_value)}, {"right", Q(d.file_value)}});
    console.Document(QJsonObject{{"left", Q(left_name)}, {"right", Q(files.back())}, {"differ", differ},
                                 {"same", comparison.same}});
    return kExitOk;
  }
  for (const config::Difference& d : comparison.differ)
    console.Line(std::string(d.setting->name) + ": " + d.controller_value + " -> " + d.file_value);
  if (comparison.differ.empty()) console.Message("no differences");
  return kExitOk;
}

}  // namespace cli
