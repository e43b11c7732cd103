// Every control that a dialog template names by language key has its text in both
// shipped language files, and the Korean file gives the dialog's own Korean text.
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "platform/language_texts.h"
#include "ui/control_template.h"

namespace {

const std::filesystem::path kLanguageDir = ORVANE_LANGUAGE_DIR;
// The main form and its pages and sub-pages.
constexpr int kDialogIds[] = {128, 1801, 1802, 1803, 1804, 1805, 1811, 1812};

platform::IniFile LoadLanguage(const char* name) {
  std::error_code error;
  auto ini = platform::IniFile::Load(kLanguageDir / (std::string(name) + ".ini"), error);
  EXPECT_TRUE(ini.has_value()) << name << ": " << error.message();
  return ini ? *ini : platform::IniFile{};
}

}  // namespace

TEST(LanguageTemplates, EveryKeyedControlHasItsTextInBothFiles) {
  const auto korean = LoadLanguage("Korean");
  const auto english = LoadLanguage("English");
  int keyed = 0;
  for (int id : kDialogIds) {
    const ui::DialogTemplate* dialog = ui::FindDialogTemplate(id);
    ASSERT_NE(dialog, nullptr) << id;
    for (const auto& control : dialog->controls) {
      const std::string key = control.language_key;
      if (key.empty()) continue;
      ++keyed;
      EXPECT_EQ(korean.Get(platform::kLanguageSection, key, "<missing>"), control.text)
          << "dialog " << id << ", control " << control.id;
      EXPECT_FALSE(english.Get(platform::kLanguageSection, key, "").empty())
          << "dialog " << id << ", control " << control.id << ", " << key;
    }
  }
  EXPECT_GT(keyed, 0);
}
