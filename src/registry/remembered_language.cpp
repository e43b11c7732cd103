/*
 * Reads the language name through a read-only registry object and stores it through a writable
 * one, with the platform's default replacing an empty result.
 */
#include "registry/remembered_language.h"

#include "platform/language_texts.h"
#include "registry/registry_func.h"

namespace registry {

std::string ReadRememberedLanguage(const std::filesystem::path& store) {
  CRegistryFunc registry(1, store);
  std::string name;
  if (registry.Open(kUtilityKey)) registry.ReadString(kLanguageValue, name);
  registry.Close();
  return name.empty() ? std::string(platform::kDefaultLanguage) : name;
}

bool RememberLanguage(const std::filesystem::path& store, std::string_view name) {
  CRegistryFunc registry(0, store);
  bool saved = false;
  // Create rather than Open, because the key may not exist before the first choice is stored.
  if (registry.Create(kUtilityKey)) {
    saved = registry.WriteString(kLanguageValue, name) == 1;
    registry.Flush();
  }
  registry.Close();
  return saved;
}

}  // namespace registry
