/*
 * Hands out process-wide message ids from a map guarded by a mutex, so threads asking for the same
 * name get the same id.
 */
#include "platform/window_message.h"

#include <map>
#include <mutex>
#include <string>

namespace platform {

MessageId RegisterWindowMessage(std::string_view name) {
  static std::mutex lock;
  static std::map<std::string, MessageId, std::less<>> registered;
  std::lock_guard guard(lock);
  auto it = registered.find(name);
  if (it != registered.end()) return it->second;
  // Entries are not removed, so the size is the next free number: 0xC000, then 0xC001.
  const MessageId id = 0xC000 + static_cast<MessageId>(registered.size());
  registered.emplace(std::string(name), id);
  return id;
}

}  // namespace platform
