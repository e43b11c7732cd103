// orvane read, get, set, backup, restore, diff: the controller's settings by name, and
// configuration files, also offline on a saved file (--file).
#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/commands.h"
#include "cli/did_you_mean.h"
#include "cli/exit_status.h"
#include "cli/progress.h"
#include "cli/wait.h"
#include "config/auto_backup.h"
#include "config/configuration_diff.h"
#include "config/configuration_file.h"
#include "config/configuration_restore.h"
#include "config/network_rules.h"
#include "config/offline_set.h"
#include "config/restore_policy.h"
#include "config/setting_values.h"
#include "config/value_checks.h"
#include "protocol/reply_match.h"

namespace cli {
namespace {

using config::Configuration;
using config::Image;
using config::Setting;

QString Q(const std::string& text) { return QString::fromStdString(text); }
// A string_view need not end in a zero byte, so the length is handed over with the data.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Shows the reason itself when the file cannot be read, so the callers just return the status they
// get.
int LoadConfiguration(Console& console, const std::string& path, Configuration& out) {
  const config::FileResult result = config::ReadConfigurationFile(Q(path), &out);
  if (result.ok()) return kExitOk;
  console.Message(Printable(result.message));
  return kExitBadFile;
}

// Where settings come from: the controller, or a saved file (--file).
struct Settings {
  // For a file without an image this starts from zero bytes with the named settings laid over
  // them. Zero bytes outside `present` are therefore no values of the controller.
  Image image{};
  std::optional<Configuration> file;  // set when working offline
  // Settings a partial profile names; every setting otherwise.
  std::vector<const Setting*> present;
};

// With --file the settings come from the file and no connection is made; otherwise from the memory
// of the connected session. After a status other than kExitOk `settings` is not complete and must
// not be used.
int LoadSettings(Context& context, const CommandArgs& args, Settings& settings) {
  const std::string path = args.Value("--file");
  if (!path.empty()) {
    Configuration configuration;
    if (const int status = LoadConfiguration(context.console, path, configuration); status != kExitOk) return status;
    settings.image = configuration.ApplyTo(configuration.image.value_or(Image{}));
    if (configuration.IsPartial()) {
      for (const config::NamedValue& named : configuration.settings) settings.present.push_back(named.setting);
    }
    // Moved last, because the lines above still read it. `present` holds pointers to the settings
    // themselves, not into this configuration, so they outlive the move.
    settings.file = std::move(configuration);
  } else {
    if (const int status = context.Connect(); status != kExitOk) return status;
    settings.image = config::ImageOf(context.session->Memory());
  }
  // An empty list alone does not stand for all settings: a partial profile that names nothing has
  // to stay empty.
  if (settings.present.empty() && !(settings.file && settings.file->IsPartial()))
    for (const Setting& setting : config::AllSettings()) settings.present.push_back(&setting);
  return kExitOk;
}

// Compares addresses and not names, so both pointers must come from the same table of settings.
bool Present(const Settings& settings, const Setting* setting) {
  return std::find(settings.present.begin(), settings.present.end(), setting) != settings.present.end();
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The controller's addresses end at 0x2BE: three digits name every one.
std::string HexAddress(int address) {
  char text[8];
  // The mask leaves 16 bits, so the text is at most "0x", four digits and the zero byte, seven of
  // the eight characters. 0x30 becomes "0x030".
  std::snprintf(text, sizeof text, "0x%03X", static_cast<unsigned>(address) & 0xFFFFu);
  return text;
}

// "6 bytes at 0x030 (network.mac)": a block write named by the settings it carries.
std::string WriteText(const config::BlockWrite& write) {
  std::string names;
  for (const Setting& setting : config::AllSettings()) {
    // Both ranges exclude their end. For a write of 6 bytes at offset 48, a setting of 6 bytes at
    // offset 42 ends at 48 and is left out, while one at 47 reaches into the write and is named.
    // Offsets count within the image; the text shows the controller's address instead.
    if (setting.offset + setting.size <= write.offset || setting.offset >= write.offset + write.count) continue;
    names += (names.empty() ? "" : ", ") + std::string(setting.name);
  }
  return Plural(static_cast<std::size_t>(write.count), "byte", "bytes") + " at " + HexAddress(write.address) +
         (names.empty() ? "" : " (" + names + ")");
}

// Goes through the text of the value, so JSON and plain output start from the same spelling.
QJsonValue Typed(const Setting& setting, const Image& image) {
  return config::JsonValueOf(setting, config::ValueText(setting, image));
}

// Writes the chosen settings of `target` (and the other bytes, as `target` holds them) to
// the controller, reads back and compares.
int WriteAndVerify(Context& context, const Image& target, std::vector<const Setting*> chosen, const std::string& what,
                   bool show_progress, std::vector<int> other_bytes = {}) {
  Console& console = context.console;
  Session& session = *context.session;
  config::ConfigurationRestore restore(session.Proxy(), session.Proxy().Memory());
  // The link sends a write again when its reply does not come: the restore waits for that.
  restore.SetSlack(config::ConfigurationRestore::kDefaultSlack +
                   std::chrono::milliseconds(protocol::RepeatSlackMs(session.Proxy().Retries())));
  // Hands the session's replies and timeouts to the restore, so it has to be in place before Start
  // sets the exchange going.
  session.SetReplyObserver([&restore](int code, bool timeout) {
    if (timeout)
      restore.OnTimeout(code);
    else
      restore.OnReply(code);
  });
  // One step for each planned write and one more for the read-back. The progress display and the
  // time limit below both count in these steps: three writes make four steps and a limit of 4 *
  // 8000 ms, 32 seconds.
  const auto steps = static_cast<std::uint64_t>(config::PlanWrites(chosen, other_bytes).size() + 1);
  std::optional<Progress> progress;
  if (show_progress) progress.emplace(console, what, steps, "steps");
  std::optional<config::RestoreReport> report;
  restore.Start(
      target, chosen,
      [&report](const config::RestoreReport& finished) {
        // Stored before the wake-up, because the condition that WaitUntil tests is that `report`
        // has a value.
        report = finished;
        WakeWait();
      },
      [&progress](int done, int) {
        if (progress) progress->Update(static_cast<std::uint64_t>(done));
      },
      other_bytes);
  // The restore times every step itself; this only bounds a wait that nothing ends.
  const auto limit = std::chrono::milliseconds(static_cast<long>(steps) * 8000);
  WaitUntil([&report] { return report.has_value(); }, limit);
  // Removed as soon as the wait is over and before any return: the observer refers to the local
  // `restore`, which ends with this call.
  session.SetReplyObserver({});
  // The wait ended without a report, by the limit or by being stopped. Writes already made are not
  // taken back, hence the wording of the message. Cancel runs while `report` and `progress`, to
  // which the callbacks refer, still exist.
  if (!report) {
    restore.Cancel();
    if (progress) progress->Finish("stopped");
    console.Message(what + ": stopped; the controller may hold part of the change (run it again)");
    return kExitFailed;
  }
  // A report without success does not end the function: the messages and the JSON document below
  // still tell how far it came, and the exit status is settled last.
  if (progress && report->Success()) progress->Succeed();
  if (progress && !report->Success()) progress->Finish("failed");

  // Taken after the wait, so that it holds what the read-back brought into the session's memory.
  // `target` is what was meant, `now` what was found.
  const Image now = config::ImageOf(session.Memory());
  for (const config::BlockWrite& write : report->unacknowledged) {
    // Told by the settings the write carried, so the user knows what may not be saved.
    bool named = false;
    for (const Setting* setting : chosen) {
      // Here the start of a setting decides, unlike in WriteText, where any overlap counts. A
      // setting that merely reaches into this write from an earlier one is not named for it.
      if (setting->offset < write.offset || setting->offset >= write.offset + write.count) continue;
      console.Message(what + ": " + std::string(setting->name) + " (" + HexAddress(setting->Address()) +
                      ") was not acknowledged");
      named = true;
    }
    // Reached when no chosen setting starts in the write, as with one that carries other bytes
    // alone; the length and address then have to tell which it was.
    if (!named) console.Message(what + ": the write of " + WriteText(write) + " was not acknowledged");
  }
  for (const config::BlockWrite& write : report->not_sent)
    console.Message(what + ": the write of " + WriteText(write) + " could not be sent");
  QJsonArray mismatches;
  for (const Setting* setting : report->not_verified) {
    const std::string meant = config::ValueText(*setting, target);
    const std::string read = config::ValueText(*setting, now);
    // Without a read-back the value in memory says nothing about the controller, so no message
    // claims that it does. The JSON list gets the entry all the same, and "read_back" beside it
    // tells how to take it.
    if (report->read_back)
      console.Message(what + ": " + std::string(setting->name) + " reads back " + read + ", not " + meant);
    mismatches.append(QJsonObject{{"name", Q(setting->name)},
                                  {"meant", config::JsonValueOf(*setting, meant)},
                                  {"read_back", config::JsonValueOf(*setting, read)}});
  }
  // The report lists other bytes by their offset in the image, and AddressOfOffset turns the first
  // of them into the address the user sees.
  if (report->read_back && !report->other_not_verified.empty())
    console.Message(what + ": " + Plural(report->other_not_verified.size(), "other byte", "other bytes") +
                    " read back otherwise (first at " +
                    HexAddress(protocol::AddressOfOffset(report->other_not_verified.front())) + ")");
  // Comes before the exit status is decided, so a script gets the document for a failed read-back
  // or a mismatch too. A stopped restore has already returned above without one.
  if (console.Json()) {
    QJsonArray written;
    for (const Setting* setting : chosen) written.append(Q(setting->name));
    console.Document(QJsonObject{{"written", written},
                                 {"other_bytes", report->other_bytes},
                                 {"writes", static_cast<int>(report->writes.size())},
                                 {"unacknowledged", static_cast<int>(report->unacknowledged.size())},
                                 {"read_back", report->read_back},
                                 {"verified", static_cast<int>(report->verified.size())},
                                 {"not_verified", mismatches},
                                 {"other_bytes_not_verified", static_cast<int>(report->other_not_verified.size())}});
  }
  if (!report->read_back) {
    console.Message(what + ": the controller did not answer the read-back; nothing is verified");
    return kExitFailed;
  }
  // The read-back decides, not the acknowledgements: a write that was not acknowledged but reads
  // back as meant still ends with kExitOk, after the message about it.
  if (!report->not_verified.empty() || !report->other_not_verified.empty()) return kExitMismatch;
  if (!console.Json()) {
    std::string done = what + ": " + Plural(report->verified.size(), "setting", "settings");
    if (report->other_bytes > 0)
      done += " and " + Plural(static_cast<std::size_t>(report->other_bytes), "other byte", "other bytes");
    console.Line(done + " written in " + Plural(report->writes.size(), "write", "writes") + " and verified by read-back");
  }
  return kExitOk;
}

// Refuses (exit 2, with every reason) the cut-off network settings a change would add,
// unless --force; `what` is the command, as its other messages name it.
int CheckReachable(Console& console, const CommandArgs& args, const std::string& what,
                   const std::vector<config::NetworkProblem>& added) {
  if (added.empty()) return kExitOk;
  // The problems are shown with and without --force; the prefix and the exit status are what
  // differ. Has throws for a command whose table lacks --force, and this line is reached only when
  // there is a problem, so a command that calls this must declare the option.
  for (const config::NetworkProblem problem : added)
    console.Message(std::string(args.Has("--force") ? "stored anyway (--force): " : "refused: ") +
                    std::string(config::SettingOf(problem).name) + ": " + std::string(config::ProblemText(problem)));
  if (args.Has("--force")) return kExitOk;
  console.Message(what + ": nothing was written; --force stores these settings anyway");
  return kExitUsage;
}

int NoOperands(Console& console, const CommandArgs& args, const char* name) {
  if (args.operands.empty()) return kExitOk;
  console.Message(std::string(name) + " takes no operands\nTry 'orvane " + name + " --help'.");
  return kExitUsage;
}

// `most` is 1 or 2, as the message has just these two forms. After kExitOk there is at least one
// operand, which is why backup and restore may read operands[0] without a test.
int OneOrTwoFiles(Console& console, const CommandArgs& args, const char* name, std::size_t most) {
  if (!args.operands.empty() && args.operands.size() <= most) return kExitOk;
  console.Message(std::string(name) + (most == 1 ? " takes one FILE" : " takes FILE [FILE2]") + "\nTry 'orvane " +
                  name + " --help'.");
  return kExitUsage;
}

}  // namespace

// Needs a connected session, unless --no-backup is given. `path` is set only when a backup was
// saved and otherwise keeps its value. The message for a failure says that nothing was changed, so
// a caller has to ask for the backup before its first write and stop on any status but kExitOk.
int KeepAutomaticBackup(Context& context, const CommandArgs& args, std::string& path) {
  if (args.Has("--no-backup")) {
    context.console.Message("no automatic backup (--no-backup)");
    return kExitOk;
  }
  // The session's image is proven (two reads that agree) before anything uses it.
  const config::BackupResult backup = config::SaveAutoBackup(context.session->Memory());
  if (!backup.ok) {
    context.console.Message("cannot keep an automatic backup (" + Printable(backup.error) +
                            "); nothing was changed (--no-backup goes on without one)");
    return kExitFailed;
  }
  path = backup.path.toStdString();
  context.console.Message("automatic backup: " + Printable(path));
  return kExitOk;
}

int RunRead(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (const int status = NoOperands(console, args, "read"); status != kExitOk) return status;
  Settings settings;
  if (const int status = LoadSettings(context, args, settings); status != kExitOk) return status;
  if (console.Json()) {
    // A configuration file, as backup writes it: restore and diff take it as it stands.
    Configuration configuration;
    // Three sources: the controller's memory; a partial profile, which keeps its own list and gets
    // its values in the spelling of ValueText; and a full file, whose image is put into a
    // ControllerMemory so that ConfigurationOf builds the result as it does for the controller.
    if (!settings.file) {
      configuration = config::ConfigurationOf(context.session->Memory());
    } else if (settings.file->IsPartial()) {
      configuration = *settings.file;
      for (config::NamedValue& named : configuration.settings)
        named.value = config::ValueText(*named.setting, settings.image);
    } else {
      protocol::ControllerMemory memory{};
      // Copies as many bytes as the image has, so memory.image must be at least that long.
      std::memcpy(memory.image, settings.image.data(), settings.image.size());
      configuration = config::ConfigurationOf(memory);
      // Taken over from the file, since the memory built here was given nothing but the image.
      configuration.saved = settings.file->saved;
      configuration.firmware = settings.file->firmware;
    }
    console.Text(config::SerializeConfiguration(configuration).toStdString());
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
  // All names are looked up before the settings are loaded, so a misspelt one is refused without
  // connecting to the controller.
  for (const std::string& name : args.operands) {
    if (config::FindSetting(name) == nullptr) {
      console.Message("unknown setting '" + Printable(name) + "'" + DidYouMeanSetting(name) + " (orvane read lists them)");
      return kExitUsage;
    }
  }
  Settings settings;
  if (const int status = LoadSettings(context, args, settings); status != kExitOk) return status;
  // Used for JSON alone. A name given twice prints two lines in plain output but makes one member
  // here.
  QJsonObject values;
  for (const std::string& name : args.operands) {
    const Setting* setting = config::FindSetting(name);
    // A known setting can still be absent from a partial profile. Its bytes in the image would
    // then come from the base and not from the profile, so they must not be printed as its value.
    if (!Present(settings, setting)) {
      console.Message(name + " is not in " + Printable(args.Value("--file")) + " (a partial profile)");
      return kExitFailed;
    }
    const std::string value = config::ValueText(*setting, settings.image);
    if (console.Json())
      values[Q(name)] = config::JsonValueOf(*setting, value);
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
  using config::Assignment;
  std::vector<Assignment> assignments;
  std::vector<config::GivenValue> given;
  for (const std::string& operand : args.operands) {
    // The first '=' separates, so a value may contain more of them: "a=b=c" is the name "a" with
    // the value "b=c". A '=' at position 0 leaves no name and is refused; an empty value goes on
    // to the value checks.
    const auto equals = operand.find('=');
    if (equals == std::string::npos || equals == 0) {
      console.Message("'" + Printable(operand) + "' is not NAME=VALUE");
      return kExitUsage;
    }
    const std::string name = operand.substr(0, equals);
    const Setting* setting = config::FindSetting(name);
    if (setting == nullptr) {
      console.Message("unknown setting '" + Printable(name) + "'" + DidYouMeanSetting(name) + " (orvane read lists them)");
      return kExitUsage;
    }
    given.push_back({setting, operand.substr(equals + 1)});
    assignments.push_back({setting, operand.substr(equals + 1)});
  }
  // The values are checked together, so all refusals are shown in one run, whereas a malformed
  // operand or an unknown name stops at the first.
  const std::vector<config::Refusal> refused = config::RefusedValues(given);
  for (const config::Refusal& why : refused) console.Message(Printable(config::EnglishWords(why)));
  if (!refused.empty()) return kExitUsage;

  const std::string path = args.Value("--file");
  if (!path.empty()) {
    Configuration configuration;
    if (const int status = LoadConfiguration(console, path, configuration); status != kExitOk) return status;
    // The result is a separate configuration. The loaded one stays as it was, because the next
    // check compares the two to find the problems this change adds.
    const Configuration edited = config::SetOffline(configuration, assignments);
    if (const int status = CheckReachable(console, args, "set", config::NewCutOffProblems(configuration, edited));
        status != kExitOk)
      return status;
    const config::FileResult written = config::WriteConfigurationFile(Q(path), edited);
    if (!written.ok()) {
      console.Message(Printable(written.message));
      return kExitFailed;
    }
    if (!written.written_note.empty()) console.Message(Printable(written.written_note));
    if (console.Json()) {
      QJsonObject values;
      for (const Assignment& a : assignments) {
        // Each value is stored into a zeroed image and read out again, so the document shows it as
        // the image holds it and not as it was typed.
        Image scratch{};
        config::StoreValueText(*a.setting, scratch, a.value, nullptr);
        values[Q(a.setting->name)] = Typed(*a.setting, scratch);
      }
      console.Document(QJsonObject{{"file", Q(path)}, {"set", values}});
    }
    return kExitOk;
  }

  if (const int status = context.Connect(); status != kExitOk) return status;
  const Image current = config::ImageOf(context.session->Memory());
  Image target = current;
  std::vector<const Setting*> chosen;
  for (const Assignment& a : assignments) {
    // Relies on RefusedValues above having passed the texts. The assignments are stored in the
    // order given, so for "a=1 a=2" the target holds 2, and the test below lists the setting once.
    config::StoreValueText(*a.setting, target, a.value, nullptr);
    if (std::find(chosen.begin(), chosen.end(), a.setting) == chosen.end()) chosen.push_back(a.setting);
  }
  // Sorting pointers into one table gives the order of the table, whatever the order on the
  // command line. The list that restore builds has the same order.
  std::sort(chosen.begin(), chosen.end());
  if (const int status = CheckReachable(console, args, "set", config::NewCutOffProblems(current, target));
      status != kExitOk)
    return status;
  return WriteAndVerify(context, target, chosen, "set", false);
}

int RunBackup(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (const int status = OneOrTwoFiles(console, args, "backup", 1); status != kExitOk) return status;
  if (const int status = context.Connect(); status != kExitOk) return status;
  const Configuration configuration = config::ConfigurationOf(context.session->Memory());
  const std::string& path = args.operands[0];
  const config::FileResult written = config::WriteConfigurationFile(Q(path), configuration);
  if (!written.ok()) {
    console.Message(Printable(written.message));
    return kExitFailed;
  }
  if (!written.written_note.empty()) console.Message(Printable(written.written_note));
  // With "-" the configuration itself went to standard output, so neither a JSON document nor a
  // "saved" line may follow it there.
  if (path == "-")
    console.Message("configuration written to standard output");
  else if (console.Json())
    console.Document(QJsonObject{{"file", Q(path)}, {"mac", Q(configuration.mac)}, {"firmware", Q(configuration.firmware)}});
  else
    console.Line("saved " + Printable(path));
  return kExitOk;
}

int RunRestore(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (const int status = OneOrTwoFiles(console, args, "restore", 1); status != kExitOk) return status;
  Configuration configuration;
  // Read before connecting, so an unreadable file ends the command without contacting the
  // controller.
  if (const int status = LoadConfiguration(console, args.operands[0], configuration); status != kExitOk) return status;
  if (const int status = context.Connect(); status != kExitOk) return status;
  const Image current = config::ImageOf(context.session->Memory());
  // Laid over the controller's present image, so what a partial profile does not name stays equal
  // to `current` and is not written.
  const Image wanted = configuration.ApplyTo(current);
  const bool same_controller = config::FromThisController(configuration.mac, current);
  const config::IdentityWanted asked{.mac = args.Has("--with-mac"), .network = args.Has("--with-identity")};

  std::vector<const Setting*> chosen;
  std::vector<const Setting*> kept;
  Image exact = wanted;  // every byte of the file, the kept identity apart
  for (const Setting& setting : config::AllSettings()) {
    // Settings with equal values enter neither list, so `chosen` and `kept` hold differences
    // alone.
    if (config::SameValue(setting, current, wanted)) continue;
    const bool keep = !config::RestoredByDefault(setting, same_controller, asked);
    // Puts the controller's own bytes back over those of the file. OtherBytes, the check of the
    // network settings and the write all use `exact` and so do not see the kept identity; that is
    // why they come after this loop.
    if (keep) config::CopySetting(setting, current, exact);
    (keep ? kept : chosen).push_back(&setting);
  }
  const std::vector<int> other_bytes = config::OtherBytes(current, exact, chosen);
  for (const Setting* setting : kept)
    console.Message("kept " + std::string(setting->name) + "=" + config::ValueText(*setting, current) +
                    (setting->identity == config::Identity::kMac
                         ? " (--with-mac writes the file's)"
                         : " (the file is from another controller; --with-identity writes the file's)"));
  // Checked as `set` checks, before anything is written (a dry run tells the same).
  if (const int status = CheckReachable(console, args, "restore", config::NewCutOffProblems(current, exact));
      status != kExitOk)
    return status;
  const bool nothing = chosen.empty() && other_bytes.empty();
  // A restore with nothing to write reports like a dry run and returns before any write. With
  // --json it then gives an empty "would_write" list and zero other bytes.
  if (args.Has("--dry-run") || nothing) {
    if (console.Json()) {
      QJsonArray changes;
      for (const Setting* setting : chosen)
        // before/after as diff and the Ansible diff name them; controller/file kept for
        // the scripts that read them.
        changes.append(QJsonObject{{"name", Q(setting->name)},
                                   {"before", Typed(*setting, current)},
                                   {"after", Typed(*setting, exact)},
                                   {"controller", Typed(*setting, current)},
                                   {"file", Typed(*setting, exact)}});
      QJsonArray kept_names;
      for (const Setting* setting : kept) kept_names.append(Q(setting->name));
      console.Document(QJsonObject{{"would_write", changes},
                                   {"other_bytes", static_cast<int>(other_bytes.size())},
                                   {"writes", static_cast<int>(config::PlanWrites(chosen, other_bytes).size())},
                                   {"kept", kept_names}});
    } else {
      for (const Setting* setting : chosen)
        console.Line(std::string(setting->name) + ": " + config::ValueText(*setting, current) + " -> " +
                     config::ValueText(*setting, exact));
      if (!other_bytes.empty())
        console.Line(Plural(other_bytes.size(), "other byte", "other bytes") + " that no setting shows");
      if (nothing)
        console.Message(kept.empty() ? "restore: the controller already holds every byte of the file"
                                     : "restore: the controller already holds the rest of the file");
    }
    return kExitOk;
  }
  // `exact` is the target and not `wanted`, so the read-back also expects the controller's own
  // value for each kept setting.
  return WriteAndVerify(context, exact, chosen, "restore", true, other_bytes);
}

namespace {

// One side of a comparison: an image, and the settings it speaks for (none listed: all).
struct Side {
  std::string name;
  Image image{};
  std::vector<const Setting*> named;  // a partial profile's settings
  // This decides in Names, not the length of `named`: a partial profile that lists no setting
  // speaks for none.
  bool partial = false;

  bool Names(const Setting* setting) const {
    return !partial || std::find(named.begin(), named.end(), setting) != named.end();
  }
};

// `base` supplies the bytes that a partial configuration does not carry. The list in `named` is
// filled for a full configuration too, but Names ignores it there.
Side SideOf(const std::string& name, const Configuration& configuration, const Image& base) {
  Side side{name, configuration.ApplyTo(base), {}, configuration.IsPartial()};
  for (const config::NamedValue& named : configuration.settings) side.named.push_back(named.setting);
  return side;
}

}  // namespace

int RunDiff(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (const int status = OneOrTwoFiles(console, args, "diff", 2); status != kExitOk) return status;
  std::vector<std::string> files = args.operands;
  // The file given with --file goes to the front and so becomes the left side: "diff --file A B"
  // compares A with B. With two operands besides it there are three files, which the next test
  // refuses.
  if (!args.Value("--file").empty()) files.insert(files.begin(), args.Value("--file"));
  if (files.size() > 2) {
    console.Message("diff compares two things: FILE with the controller, or two files");
    return kExitUsage;
  }
  // The last file is the right side in both forms. It is loaded first because a left file needs
  // its image as a base; its own Side is built last because that may need the left image.
  Configuration right_file;
  if (const int status = LoadConfiguration(console, files.back(), right_file); status != kExitOk) return status;
  Side left;
  if (files.size() == 2) {
    Configuration left_file;
    if (const int status = LoadConfiguration(console, files.front(), left_file); status != kExitOk) return status;
    // A partial profile stands over the other side, so only what it names can differ.
    const Image base = right_file.image.value_or(Image{});
    left = SideOf(files.front(), left_file, base);
  } else {
    if (const int status = context.Connect(); status != kExitOk) return status;
    left = Side{"controller", config::ImageOf(context.session->Memory()), {}, false};
  }
  // Over a full left image a partial right side takes the left bytes for whatever it does not
  // name. A partial left side has no full image to offer, so zero bytes serve as the base. They
  // never show as values, because the loop reads a side only for settings that side names.
  const Side right = SideOf(files.back(), right_file, left.partial ? Image{} : left.image);

  QJsonArray differ;
  int same = 0;
  std::size_t differences = 0;
  for (const Setting& setting : config::AllSettings()) {
    // Say the left profile names a and b, and the right one b and c: a and c are differences with
    // "(not named)" on one side, and b is compared by value. Against a full image just the
    // settings of the profile are looked at, and the others count neither as same nor as
    // different.
    const bool in_left = left.Names(&setting);
    const bool in_right = right.Names(&setting);
    // Two profiles: what either names; a setting only one of them names differs.
    if (left.partial && right.partial ? !(in_left || in_right) : !(in_left && in_right)) continue;
    if (in_left && in_right && config::SameValue(setting, left.image, right.image)) {
      ++same;
      continue;
    }
    ++differences;
    const auto text = [&setting](const Side& side, bool named) {
      return named ? config::ValueText(setting, side.image) : std::string("(not named)");
    };
    const auto json = [&setting](const Side& side, bool named) {
      return named ? Typed(setting, side.image) : QJsonValue(QJsonValue::Null);
    };
    if (console.Json())
      // before: the controller (or the first file); after: the other side. left/right are
      // the older names, kept for the scripts that read them.
      differ.append(QJsonObject{{"name", Q(setting.name)},
                                {"before", json(left, in_left)},
                                {"after", json(right, in_right)},
                                {"left", json(left, in_left)},
                                {"right", json(right, in_right)}});
    else
      console.Line(std::string(setting.name) + ": " + text(left, in_left) + " -> " + text(right, in_right));
  }
  if (console.Json())
    console.Document(QJsonObject{{"before", Q(left.name)},
                                 {"after", Q(files.back())},
                                 {"left", Q(left.name)},
                                 {"right", Q(files.back())},
                                 {"differ", differ},
                                 {"same", same}});
  else if (differences == 0)
    console.Message("no differences");
  // Differences alone end with kExitOk; they give kExitFailed only with --exit-code. The condition
  // of `?:` is the whole `&&` expression.
  return args.Has("--exit-code") && differences > 0 ? kExitFailed : kExitOk;
}

}  // namespace cli
