/*
 * Turns raw bytes of the settings image into what the page controls show: text as a QString, an
 * address in its control.
 */
#include "pages/image_fields.h"

#include "platform/text_field.h"
#include "ui/ip_address_edit.h"

namespace pages {

QString ImageText(const std::uint8_t* field, std::size_t capacity) {
  const std::string text = platform::ReadTextField(field, capacity);
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowIpv4(ui::IpAddressEdit* control, const std::uint8_t* bytes) {
  if (control == nullptr) return;
  if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0) {
    control->ClearAddress();
  } else {
    control->SetAddress(bytes[0], bytes[1], bytes[2], bytes[3]);
  }
}

}  // namespace pages
