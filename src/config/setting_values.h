#pragma once
// Setting values both ways: the image bytes of a setting as a person writes them, and a
// person's text stored back into those bytes. A stored value outside what the controller
// expects is written "#<decimal>" (the raw byte or number), and such a text is accepted
// back, so every value read from an image can be stored again.
#include <string>
#include <string_view>

#include "config/refusal.h"
#include "config/setting_names.h"

namespace config {

// The value as a person writes it: "true", "12", "192.168.0.10", "00:1A:2B:3C:4D:5E",
// "9600", "A0 01 01 0D", a text.
std::string ValueText(const Setting& setting, const Image& image);

// Parses `text` and stores it in the setting's bytes (a bit field: only its own bits).
// On failure the image is unchanged and *error (when given) says what is wrong with the
// value, without the setting's name.
bool StoreValueText(const Setting& setting, Image& image, std::string_view text, std::string* error);
// The same, with the reason kept for the words of either language.
bool StoreValueText(const Setting& setting, Image& image, std::string_view text, Refusal& why);

// As StoreValueText, but when the image already shows this value nothing is touched, so
// bytes no value shows (after a text's terminating zero, past a command's length) survive.
bool ApplyValueText(const Setting& setting, Image& image, std::string_view text, std::string* error);

// By name, for the command-line tool; errors name the setting ("unknown setting" too).
bool GetByName(std::string_view name, const Image& image, std::string* value, std::string* error);
bool SetByName(std::string_view name, Image& image, std::string_view value, std::string* error);

// The two images show the same value for this setting.
bool SameValue(const Setting& setting, const Image& a, const Image& b);

// Copies the setting's bytes (a bit field: only its bits) from `from` into `to`.
void CopySetting(const Setting& setting, const Image& from, Image& to);

// Valid UTF-8 with every byte of a malformed sequence replaced by '?'.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace config
