/*
 * Writes results to one stream and messages to another, keeping the first failure of each so that
 * callers need not check a write themselves. A JSON result waits in pending_ until FinishOutput,
 * which adds the error of a failing status, prints the document and hands back the remembered
 * output failure. Message also leaves its first line in last_message_ for that error. The free
 * functions below turn outside text and raw bytes into printable forms and share no state with the
 * class.
 */
#include "cli/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "platform/text_field.h"
#include "platform/utf8.h"

namespace cli {

namespace {
// A terminal that takes control sequences: not TERM=dumb (nor unset), and the user has not
// asked for plain output with NO_COLOR.
bool TakesEscapes(bool terminal) {
  const char* term = std::getenv("TERM");
  const char* no_color = std::getenv("NO_COLOR");
  return terminal && term != nullptr && *term != '\0' && std::string_view(term) != "dumb" &&
         (no_color == nullptr || *no_color == '\0');
}
}  // namespace

// Members are initialised in the order the class declares them, so err_tty_ must stay declared
// before err_escapes_, which is computed from it.
Console::Console(std::FILE* out, std::FILE* err)
    : out_(out), err_(err), err_tty_(::isatty(::fileno(err)) == 1), err_escapes_(TakesEscapes(err_tty_)) {}

bool Console::InIsTerminal() const { return ::isatty(STDIN_FILENO) == 1; }

// The writers set errno to 0 before they write, so a code left by an earlier call is not blamed on
// this one; a failure that leaves errno at 0 is recorded as EIO. Later failures do not replace the
// first.
void Console::CheckOut(bool ok) {
  if (!ok && !out_error_) out_error_.assign(errno != 0 ? errno : EIO, std::generic_category());
}

void Console::CheckErr(bool ok) {
  if (!ok && !err_error_) err_error_.assign(errno != 0 ? errno : EIO, std::generic_category());
}

// Flushing here makes a full disk or a closed pipe show up at this write, while errno still
// belongs to it, and not at some later one.
void Console::Line(const std::string& text) {
  errno = 0;
  CheckOut(std::fputs(text.c_str(), out_) >= 0 && std::fputc('\n', out_) != EOF && std::fflush(out_) == 0);
}

void Console::Text(const std::string& text) {
  errno = 0;
  CheckOut(std::fputs(text.c_str(), out_) >= 0 && std::fflush(out_) == 0);
}

// Nothing is printed yet, and a second document replaces the first.
void Console::Document(const QJsonObject& object) { pending_ = QJsonDocument(object); }

void Console::Document(const QJsonArray& array) { pending_ = QJsonDocument(array); }

void Console::WriteDocument(const QJsonDocument& document) {
  const QByteArray text = document.toJson(QJsonDocument::Indented);
  errno = 0;
  const auto size = static_cast<std::size_t>(text.size());
  CheckOut(std::fwrite(text.constData(), 1, size, out_) == size && std::fflush(out_) == 0);
}

// A failing status keeps the result already gathered: an object gains an "error" member, while an
// array [a, b] becomes {"results": [a, b], "error": {...}}. With no result at all, the error
// stands alone in the document.
std::error_code Console::FinishOutput(int status) {
  if (json_ && status != 0) {
    const QJsonObject error{{"status", status}, {"message", QString::fromStdString(last_message_)}};
    QJsonObject with_error;
    if (pending_ && pending_->isObject()) with_error = pending_->object();
    if (pending_ && pending_->isArray()) with_error["results"] = pending_->array();
    with_error["error"] = error;
    pending_ = QJsonDocument(with_error);
  }
  if (pending_) WriteDocument(*pending_);
  // A second call must not print the same document again.
  pending_.reset();
  errno = 0;
  // The stream's error flag is sticky, so it also tells of a failure that this flush no longer
  // meets.
  CheckOut(std::fflush(out_) == 0 && !std::ferror(out_));
  return out_error_;
}

void Console::Message(const std::string& text) {
  last_message_ = text.substr(0, text.find('\n'));  // without the "Try ..." hint
  errno = 0;
  CheckErr(std::fprintf(err_, "orvane: %s\n", text.c_str()) >= 0 && std::fflush(err_) == 0);
}

void Console::Raw(const std::string& text) {
  if (quiet_) return;
  errno = 0;
  CheckErr(std::fputs(text.c_str(), err_) >= 0 && std::fflush(err_) == 0);
}

bool Console::Confirm(const std::string& question) {
  errno = 0;
  CheckErr(std::fprintf(err_, "%s [y/N] ", question.c_str()) >= 0 && std::fflush(err_) == 0);
  std::string answer;
  // End of input counts as "no", so a command run with nothing to read from never goes ahead by
  // itself.
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

std::string Printable(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Writes the value's lowest digits, highest first: 0x1B with two digits shifts by 4 and then 0,
  // giving "1B".
  const auto hex = [&out](const char* prefix, char32_t value, int digits) {
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = platform::NextUtf8(text, i);
    // A genuine U+FFFD in the text decodes to the same value as a bad byte; only its three source
    // bytes tell the two apart.
    if (c == platform::kReplacementCharacter && text.substr(start, 3) != "\xEF\xBF\xBD") {
      hex("\\x", static_cast<unsigned char>(text[start]), 2);  // one byte; the next starts afresh
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      hex("\\x", c, 2);
    } else if ((c >= 0x80 && c <= 0x9F) || platform::IsBidiControl(c)) {
      hex("\\u", c, 4);
    } else {
      // The source bytes are copied as they came, so valid UTF-8 needs no encoding again.
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::string FirmwareVersionText(const std::uint8_t* version) {
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
         std::to_string(version[3]);
}

std::string Ipv4Text(const std::uint8_t* bytes) {
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

// The separator goes between bytes only: 0x0A, 0xFF gives "0A FF", and no bytes give an empty
// text.
std::string HexText(const std::uint8_t* bytes, std::size_t n, const char* separator) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += separator;
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace cli
