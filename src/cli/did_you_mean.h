#pragma once
// "Did you mean": the known word nearest to a mistyped one, for usage errors.
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Edits (insert, delete, replace, swap of two neighbours) that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest to `word`, when it is near enough to be what was meant (about one
// edit in three letters; ties go to the first); empty otherwise.
std::string NearestWord(std::string_view word, const std::vector<std::string_view>& candidates);

// " (did you mean 'X'?)" for the nearest candidate, or empty.
std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& candidates);

// The same for a setting name.
std::string DidYouMeanSetting(std::string_view name);

}  // namespace cli
