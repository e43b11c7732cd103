#pragma once
// The status-line texts about the link: a setting the controller did not confirm, and a
// network controller that does not answer or has gone silent. Texts come from the
// current language file.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The language key of the label that names the setting at a controller address; empty
// for an address that no single label names.
std::string_view FieldLabelKey(std::uint16_t address);

// "…not saved: <field>", the field by its label (without a trailing colon), else the
// address as 0x%03X.
QString UnsavedSettingText(std::uint16_t address);

QString NoAnswerText(const std::string& address);
QString NetworkLostText(const std::string& address);

}  // namespace app
