/*
 * Checks which folder is picked as the home of the language files. Each parameterised case builds
 * three candidate folders under a temporary root, varies which of them hold a real
 * language/utility directory, and compares the pick with the expected label. A separate test pins
 * the candidate list derived from the executable's folder, without creating any files.
 */
#include "platform/language_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/temp_folder.h"

namespace {

struct HomeCase {
  const char* name;
  std::vector<std::string> with_languages;  // candidates (by label) that hold language/utility
  const char* expected;
};

class LanguageHomeTest : public testing::TestWithParam<HomeCase> {};

// Candidates labelled as a build tree, an installed prefix and the system folder.
TEST_P(LanguageHomeTest, TakesTheFirstCandidateHoldingTheLanguageFolder) {
  const auto& c = GetParam();
  platform::TempFolder root;
  const std::vector<std::string> labels{"beside", "prefix", "system"};
  std::vector<std::filesystem::path> candidates;
  for (const auto& label : labels) candidates.push_back(root.path() / label);
  for (const auto& label : labels) {
    const auto language = root.path() / label / "language";
    std::filesystem::create_directories(language);
    const bool holds = std::find(c.with_languages.begin(), c.with_languages.end(), label) != c.with_languages.end();
    if (holds)
      std::filesystem::create_directory(language / "utility");
    else
      std::ofstream(language / "utility") << "";  // a file of that name is no language folder
  }
  // When no candidate qualifies, the first one is returned rather than an empty path, so the last
  // case expects "beside".
  EXPECT_EQ(platform::FirstLanguageHome(candidates), root.path() / c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageHomeTest,
    testing::Values(HomeCase{"BesideTheExecutableWins", {"beside", "prefix", "system"}, "beside"},
                    HomeCase{"InstalledPrefix", {"prefix", "system"}, "prefix"},
                    HomeCase{"SystemFolder", {"system"}, "system"},
                    HomeCase{"NoneKeepsTheExecutableFolder", {}, "beside"}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(LanguageHome, InstalledProgramLooksInTheSharedDataFolder) {
  const auto candidates = platform::LanguageHomeCandidates("/usr/bin");
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], "/usr/bin");
  // For /usr/bin the second and third candidates name the same folder, so the list may hold a
  // duplicate.
  EXPECT_EQ(candidates[1].lexically_normal(), "/usr/share/orvane");
  EXPECT_EQ(candidates[2], "/usr/share/orvane");
  // The prefix is the parent of the executable's folder: /opt/orvane/bin gives /opt/orvane, to
  // which share/orvane is added.
  EXPECT_EQ(platform::LanguageHomeCandidates("/opt/orvane/bin")[1], "/opt/orvane/share/orvane");
}

}  // namespace
