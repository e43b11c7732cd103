/*
 * Keeps a copy of the program's arguments behind a mutex and answers lookups from it.
 * SetCommandLine replaces the whole list; the three public lookups share FindOption, which scans
 * it in order and returns a copy, so a result stays valid when the list is replaced.
 */
#include "platform/options.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

namespace {

// Only this many characters of a name take part in the comparison.
constexpr std::size_t kMaxNameLength = 8191;
constexpr std::size_t kInternalBufferSize = 128;

std::mutex& ArgumentsMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers hold ArgumentsMutex for as long as they use the reference.
std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

// ASCII only, so a folded copy keeps every character where it was in the original.
std::string FoldUpper(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
  }
  std::lock_guard lock(ArgumentsMutex());
  Arguments() = std::move(arguments);
}

namespace {

// The value of the first argument matching `name`; none when no argument does.
std::optional<std::string> FindOption(std::string_view name) {
  const std::string key = FoldUpper(name.substr(0, std::min(name.size(), kMaxNameLength)));
  const bool takes_value = !key.empty() && key.back() == '=';
  std::lock_guard lock(ArgumentsMutex());
  for (const std::string& argument : Arguments()) {
    const std::string folded = FoldUpper(argument);
    if (takes_value) {
      // For "ip=" and the argument "--ip=Host:80", the key "IP=" is found at 2, so the value
      // starts at 5 and is "Host:80".
      const std::size_t at = folded.find(key);
      if (at != std::string::npos) return argument.substr(at + key.size());
    } else if (folded == key) {
      return std::string(name);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string OptionValue(std::string_view name, std::string_view default_text) {
  // An option given with an empty value yields the empty text, not the default.
  return FindOption(name).value_or(std::string(default_text));
}

bool OptionGiven(std::string_view name) { return FindOption(name).has_value(); }

std::size_t GetOption(char* buffer, std::size_t buffer_size, const char* name,
                      const char* default_text) {
  thread_local char internal[kInternalBufferSize];
  if (buffer == nullptr) {
    buffer = internal;
    buffer_size = kInternalBufferSize;
  }
  // Must come before the cut below, where buffer_size - 1 would wrap around for 0.
  if (buffer_size == 0) return 0;
  const std::string value =
      name == nullptr ? std::string(default_text == nullptr ? "" : default_text)
                      : OptionValue(name, default_text == nullptr ? "" : default_text);
  // One place is kept for the terminator: a buffer of 4 takes "hel" from "hello" and the result is
  // 3.
  const std::size_t length = std::min(value.size(), buffer_size - 1);
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return length;
}

}  // namespace platform
