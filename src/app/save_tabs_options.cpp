/*
 * Scans the arguments for the two options and keeps their raw texts, then checks the timeout once
 * the scan is done. Other arguments are passed over, and the last of a repeated option wins.
 */
#include "app/save_tabs_options.h"

#include <charconv>
#include <string_view>

namespace app {
namespace {

constexpr std::string_view kFolderOption = "--save-tabs";
constexpr std::string_view kTimeoutOption = "--save-tabs-timeout";

// The option's value at args[i] ("--name=value" or "--name value"); advances i past a
// separate value. None when args[i] is not this option.
std::optional<std::optional<std::string>> TakeValue(const std::vector<std::string>& args, std::size_t& i,
                                                    std::string_view name) {
  const std::string_view arg = args[i];
  if (arg == name) {
    // Outer value set, inner one empty: the option was given as the last argument, with no value
    // after it.
    if (i + 1 >= args.size()) return std::optional<std::string>();
    return std::optional<std::string>(args[++i]);
  }
  // The '=' right after the name keeps "--save-tabs-timeout=5" from matching "--save-tabs", since
  // the character at index 11 is '-'.
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=')
    return std::optional<std::string>(std::string(arg.substr(name.size() + 1)));
  return std::nullopt;
}

}  // namespace

SaveTabsRequest ParseSaveTabsOptions(const std::vector<std::string>& args) {
  SaveTabsRequest request;
  std::optional<std::string> folder;
  std::optional<std::string> timeout;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (auto value = TakeValue(args, i, kTimeoutOption)) {
      if (!*value) return {std::nullopt, "--save-tabs-timeout needs a number of seconds"};
      timeout = **value;
    } else if (auto folder_value = TakeValue(args, i, kFolderOption)) {
      if (!*folder_value || (*folder_value)->empty()) return {std::nullopt, "--save-tabs needs a folder"};
      folder = **folder_value;
    }
  }
  // A timeout without a folder asks for nothing, so its value is not even checked.
  if (!folder) return request;
  SaveTabsOptions options;
  options.folder = *folder;
  if (timeout) {
    int seconds = 0;
    const char* end = timeout->data() + timeout->size();
    const auto [ptr, ec] = std::from_chars(timeout->data(), end, seconds);
    // The whole text must be used up: "20s" stops at the 's', and "0", "-3" or a number too large
    // for int are refused as well.
    if (ec != std::errc() || ptr != end || seconds <= 0)
      return {std::nullopt, "--save-tabs-timeout needs a whole number of seconds above 0, not \"" + *timeout + "\""};
    options.timeout_seconds = seconds;
  }
  request.options = options;
  return request;
}

}  // namespace app
