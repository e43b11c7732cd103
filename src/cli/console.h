#pragma once
// Where the tool's words go: results on standard output (plain lines, or one JSON
// document with --json), messages and progress on standard error. A write that fails
// (a closed pipe, a full disk) never stops the command: it is remembered and told at the
// end, so an operation on the controller always runs to its end.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace cli {

class Console {
 public:
  explicit Console(std::FILE* out = stdout, std::FILE* err = stderr);

  void SetJson(bool json) { json_ = json; }
  bool Json() const { return json_; }
  // Leaves out progress (Raw); messages stay.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  bool Quiet() const { return quiet_; }
  bool ErrIsTerminal() const { return err_tty_; }
  // Standard error is a terminal that may be sent control sequences (a redrawn bar).
  bool ErrTakesEscapes() const { return err_escapes_; }
  bool InIsTerminal() const;

  // One result line (plain output only).
  void Line(const std::string& text);
  // Text on standard output as it stands (help, version).
  void Text(const std::string& text);
  // The JSON result of a command, printed as one document when the command ends
  // (FinishOutput), so a failure can still be told in it.
  void Document(const QJsonObject& object);
  void Document(const QJsonArray& array);
  // A message for the user, "orvane: " in front.
  void Message(const std::string& text);
  // Progress and other live text on standard error, written as it stands.
  void Raw(const std::string& text);
  // Prints the JSON result, if any; with a failing `status` in JSON mode it carries
  // {"error": {"status": N, "message": "..."}} (the last message told). Then whether
  // every result reached standard output, flushed: the first failure (a full disk,
  // /dev/full, a closed descriptor); empty when none.
  std::error_code FinishOutput(int status = 0);
  // The first failed write to standard error (messages, progress); empty when none.
  std::error_code ErrorOutputFailure() const { return err_error_; }
  // Asks a yes/no question on standard error and reads the answer from standard input.
  bool Confirm(const std::string& question);

 private:
  // Remember the first failed write to standard output, and to standard error.
  void CheckOut(bool ok);
  void CheckErr(bool ok);
  void WriteDocument(const QJsonDocument& document);

  std::FILE* out_;
  std::error_code out_error_;
  std::FILE* err_;
  std::error_code err_error_;
  std::optional<QJsonDocument> pending_;
  std::string last_message_;
  bool json_ = false;
  bool quiet_ = false;
  bool err_tty_ = false;
  bool err_escapes_ = false;
};

// Outside text (a file, device or host name, a text from a file, a controller or the
// command line) as the tool prints it: one line, nothing a terminal acts on. A backslash
// is doubled; \n, \t, \r stand for themselves; another control byte, and a byte that is
// not UTF-8, is \xHH; a C1 control or a bidirectional control character is \uHHHH.
std::string Printable(std::string_view text);

// "2.1.20.24" from the four firmware version bytes: the one form the tool prints, as
// configuration files hold it.
std::string FirmwareVersionText(const std::uint8_t* version);
std::string Ipv4Text(const std::uint8_t* bytes);
std::string HexText(const std::uint8_t* bytes, std::size_t n, const char* separator = " ");

}  // namespace cli
