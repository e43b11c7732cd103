#pragma once
// CRegistryFunc: one open key of the key store and typed reads and writes of its values.
// Every operation returns 1 for success and 0 for failure, and records the store's
// result code, the value type and the size in last_error(), last_type(), last_size().
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "registry/registry_store.h"

class CRegistryFunc {
 public:
  // read_only 1: every write, key creation and key deletion returns 0 untouched.
  // The current key starts as the store's root.
  explicit CRegistryFunc(int read_only, std::filesystem::path store = registry::DefaultStorePath());
  ~CRegistryFunc();
  CRegistryFunc(const CRegistryFunc&) = delete;
  CRegistryFunc& operator=(const CRegistryFunc&) = delete;

  // Opens a subkey of the current key (one trailing backslash ignored) and makes it
  // current; on failure the current key stays.
  int Open(std::string_view path);
  // Opens the subkey, creating it and the keys above it when missing; makes it current.
  int Create(std::string_view path);
  int Close();
  // Changes are stored as they are made; succeeds while a key is held.
  int Flush();

  int KeyExists(std::string_view subkey);
  int ValueExists(std::string_view name);
  int DeleteValue(std::string_view name);
  // Deletes the subkey of the current key with every key below it.
  int DeleteKey(std::string_view subkey);
  int EnumValueNames(std::vector<std::string>& names);
  int EnumSubKeys(std::vector<std::string>& names);

  int WriteString(std::string_view name, std::string_view text);
  // The stored text up to its first zero character; empty when the value is missing,
  // empty, or not a string.
  int ReadString(std::string_view name, std::string& text);
  int WriteDword(std::string_view name, std::uint32_t value);
  int ReadDword(std::string_view name, std::uint32_t& value);
  // An 8-byte number, stored as 8 raw bytes, little-endian.
  int WriteQword(std::string_view name, std::uint64_t value);
  int ReadQword(std::string_view name, std::uint64_t& value);
  int WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes);
  // The value's stored bytes, whatever its type.
  int ReadBinary(std::string_view name, std::vector<std::uint8_t>& bytes);

  std::uint32_t last_error() const { return last_error_; }
  std::uint32_t last_type() const { return last_type_; }
  std::uint32_t last_size() const { return last_size_; }
  // The path last passed to Open.
  const std::string& key_path() const { return key_path_; }
  // Full path of the current key from the root; nullopt once closed.
  const std::optional<std::string>& current_key() const { return current_; }
  bool read_only() const { return read_only_ != 0; }

 private:
  int KeyResult(std::uint32_t code);
  int WriteValue(std::string_view name, const registry::Value& value, std::uint32_t size);
  int ReadValue(std::string_view name, registry::Value& value);

  registry::KeyStore store_;
  int read_only_;
  std::optional<std::string> current_;
  std::string key_path_;
  std::uint32_t last_error_ = registry::kSuccess;
  std::uint32_t last_type_ = 0;
  std::uint32_t last_size_ = 0;
};
