/*
 * Measures how many edits lie between a mistyped word and the known ones, and words a hint from
 * the nearest. DidYouMeanSetting collects the setting names for DidYouMean, which asks
 * NearestWord, which ranks by EditDistance. An empty string means that nothing was near enough,
 * and callers can append it unconditionally.
 */
#include "cli/did_you_mean.h"

#include <algorithm>

#include "config/setting_names.h"

namespace cli {

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: a swapped pair of letters ("raed") is one mistake, not two.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // d[i][j] is the distance between the first i letters of a and the first j of b; against an
  // empty word it is simply the length.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string NearestWord(std::string_view word, const std::vector<std::string_view>& candidates) {
  // Long words bear more mistakes; a one- or two-letter word is never "near" anything.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  std::string_view best;
  // Starts one past the limit, so a seven-letter word, allowed 2 edits, accepts a distance of 2
  // but not 3. The strict comparison below keeps the earlier candidate on a tie.
  std::size_t best_distance = allowed + 1;
  for (std::string_view candidate : candidates) {
    const std::size_t distance = EditDistance(word, candidate);
    if (distance < best_distance && distance < std::max(word.size(), candidate.size())) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best_distance <= allowed && word.size() > 2 ? std::string(best) : std::string();
}

std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& candidates) {
  const std::string nearest = NearestWord(word, candidates);
  return nearest.empty() ? std::string() : " (did you mean '" + nearest + "'?)";
}

std::string DidYouMeanSetting(std::string_view name) {
  std::vector<std::string_view> names;
  for (const config::Setting& setting : config::AllSettings()) names.push_back(setting.name);
  return DidYouMean(name, names);
}

}  // namespace cli
