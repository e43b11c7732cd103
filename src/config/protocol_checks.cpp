#include "config/protocol_checks.h"

#include <QString>
#include <string_view>

#include "config/setting_names.h"
#include "platform/utf8.h"
#include "projector/command_text.h"

namespace config {

namespace {

std::string_view Trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string> Fields(std::string_view value, char separator) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t at = value.find(separator);
    fields.emplace_back(value.substr(0, at));
    if (at == std::string_view::npos) return fields;
    value.remove_prefix(at + 1);
  }
}

std::string ChoiceList(const Setting& setting) {
  std::string list;
  for (const Choice& c : setting.choices) {
    if (c.text == "unset") continue;  // a list without selection: not a value a file gives
    list += (list.empty() ? "" : ", ") + std::string(c.text);
  }
  return list;
}

Refusal NotChoice(const Setting& setting, std::string list, std::string_view given) {
  return Refusal{"IDS_VALUE_NOT_CHOICE", {std::move(list), std::string(given)}, {}, &setting};
}

// SERIAL_INFO: rate, data bits, stop bits, parity code. A field is refused when the
// import would select no entry for it (the list would keep what it showed), and a parity
// code other than 0, 1 or 2 (the import would take it for none).
void CheckSerialInfo(const std::string& value, std::vector<ProtocolRefusal>& refused) {
  const projector::LineSelections none{};
  const projector::LineSelections line = projector::ApplySerialInfo(value, none);
  std::vector<std::string> fields = Fields(value, ',');
  fields.resize(4);  // a missing field is refused as an empty one
  const auto field = [&fields](std::size_t i) { return Trimmed(fields[i]); };
  const auto refuse = [&refused](Refusal why) { refused.push_back({projector::kSerialInfoKey, std::move(why)}); };
  const bool four = Fields(value, ',').size() >= 4;
  const struct {
    const char* setting;
    int selected;
  } lists[] = {{"rs232.baud", line.baud}, {"rs232.data_bits", line.data_bits}, {"rs232.stop_bits", line.stop_bits}};
  for (std::size_t i = 0; i < 3; ++i) {
    if (four && lists[i].selected >= 0) continue;
    const Setting& setting = *FindSetting(lists[i].setting);
    refuse(NotChoice(setting, ChoiceList(setting), field(i)));
  }
  const std::string_view parity = field(3);
  if (parity != "0" && parity != "1" && parity != "2")
    refuse(NotChoice(*FindSetting("rs232.parity"), "0, 1, 2", parity));
}

// A command row: one token a byte, as the editor reads them.
void CheckCommand(const char* key, const Setting& setting, const std::string& text,
                  std::vector<ProtocolRefusal>& refused) {
  const auto refuse = [&](std::string refusal_key, std::vector<std::string> args = {}) {
    refused.push_back({key, Refusal{std::move(refusal_key), std::move(args), {}, &setting}});
  };
  if (!platform::DecodeUtf8(text)) return refuse("IDS_VALUE_NOT_UTF8");
  const std::vector<std::string> tokens = Fields(text, ' ');
  // The editor reads the first tokens only; a byte past them would be lost.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].empty()) continue;
    if (i >= projector::kCommandMaxBytes || ++bytes > projector::kCommandMaxBytes)
      return refuse("IDS_VALUE_COMMAND_TOO_LONG", {std::to_string(projector::kCommandMaxBytes)});
  }
  for (const std::u16string& token : projector::UnknownTokens(QString::fromStdString(text).toStdU16String()))
    refuse("IDS_VALUE_NOT_HEX_BYTE", {QString::fromStdU16String(token).toStdString()});
  // One character gives the low byte of its code: only a single-byte one means itself.
  for (const std::string& token : tokens) {
    const auto decoded = platform::DecodeUtf8(token);
    if (decoded && decoded->size() == 1 && decoded->front() > 0xFF)
      refuse("IDS_VALUE_NOT_SINGLE_BYTE", {token});
  }
}

}  // namespace

std::vector<ProtocolRefusal> ProtocolFileRefusals(const projector::ProtocolFileContents& contents) {
  std::vector<ProtocolRefusal> refused;
  CheckSerialInfo(contents.serial_info, refused);
  static constexpr const char* kRowSettings[projector::kRowCount] = {
      "rs232.power_on.command", "rs232.power_off.command", "rs232.input1.command", "rs232.input2.command",
      "rs232.input3.command",   "rs232.input4.command",    "rs232.video_cut.command", "rs232.video_show.command"};
  for (std::size_t k = 0; k < projector::kRowKeys.size(); ++k)
    CheckCommand(projector::kRowKeys[k], *FindSetting(kRowSettings[k]), contents.commands[k], refused);
  return refused;
}

std::string EnglishWords(const std::vector<ProtocolRefusal>& refused) {
  std::string text;
  for (const ProtocolRefusal& r : refused) text += std::string(r.key) + ": " + EnglishWords(r.why) + "\n";
  return text;
}

}  // namespace config
