#pragma once
// The key store behind CRegistryFunc: one INI file in the user's configuration folder,
// so an ordinary user keeps settings without root. Each key is a section named by its
// full path ("SOFTWARE\Tarmel Electronics\OrvaneUtility"); each value is a line whose
// value carries its type ("sz:", "dword:", "hex:"). Names match without regard to case.
//
// Every call reads the file afresh and every change is written at once through a
// temporary file and a rename, under a lock, so two running programs don't lose each
// other's changes and a reader never sees half a file.
//
// A damaged store (binary data, above the size limit, not a regular file) reads as
// empty and is moved aside to "<file>.bad" (never deleted) by the next change, which
// then writes a fresh store. Such a store, one that can't be read and one that can't be
// written are told on standard error, each once per process, since a lost setting would
// otherwise go unnoticed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

// Result codes, with the values the Windows registry uses for the same conditions.
enum : std::uint32_t {
  kSuccess = 0,
  kFileNotFound = 2,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kWriteFault = 29,
  kReadFault = 30,
  kInvalidParameter = 87,
  kBadDatabase = 1009,
  kKeyDeleted = 1018,
  kUnsupportedType = 1630,
};

enum ValueType : std::uint32_t {
  kTypeNone = 0,
  kTypeString = 1,  // UTF-8 text
  kTypeBinary = 3,  // raw bytes
  kTypeDword = 4,   // 32-bit number, stored little-endian in `data`
};

struct Value {
  ValueType type = kTypeNone;
  std::string data;  // the text, the bytes, or the 4 bytes of the number
};

// $XDG_CONFIG_HOME/orvane/registry.ini, or ~/.config/orvane/registry.ini.
std::filesystem::path DefaultStorePath();

// Key paths are relative to the store's root: components separated by single
// backslashes; "" is the root itself, which holds no values.
class KeyStore {
 public:
  explicit KeyStore(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }

  bool KeyExists(std::string_view path) const;
  // Creates the key and every key above it; an existing key is fine.
  std::uint32_t CreateKey(std::string_view path);
  // Deletes the key with all keys below it.
  std::uint32_t DeleteKeyTree(std::string_view path);

  std::uint32_t GetValue(std::string_view path, std::string_view name, Value& out) const;
  std::uint32_t SetValue(std::string_view path, std::string_view name, const Value& value);
  std::uint32_t DeleteValue(std::string_view path, std::string_view name);

  std::uint32_t ValueNames(std::string_view path, std::vector<std::string>& names) const;
  // Names of the keys directly below `path`, as first spelled, each once.
  std::uint32_t SubKeyNames(std::string_view path, std::vector<std::string>& names) const;

 private:
  std::filesystem::path file_;
};

// Where a damaged store is moved: "<file>.bad", or "<file>.bad.N" with the lowest N
// that is free, so an older damaged store is kept too.
std::filesystem::path FreeBadStorePath(const std::filesystem::path& file);

// Joins a key path and a subkey path with one backslash.
std::string JoinKeyPath(std::string_view parent, std::string_view child);
// True for "" and for paths of non-empty components without the characters a store
// line can't hold (line breaks, ']') and without blanks at either end.
bool IsValidKeyPath(std::string_view path);

// The line forms of names and values in the store file, exposed for tests.
std::string EncodeValueName(std::string_view name);
std::string DecodeValueName(std::string_view encoded);
std::string EncodeValue(const Value& value);
Value DecodeValue(std::string_view encoded);

}  // namespace registry
