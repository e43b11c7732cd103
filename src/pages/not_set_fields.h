#pragma once
// A partial profile names only some settings. The controls of the others are shown as not
// set: a check box half checked, an edit or address empty, a list without a choice, a pair
// of option buttons with neither chosen. Editing such a control sets the setting.
#include <string_view>
#include <vector>

class CMainDoc;

namespace ui {
class TemplateDialog;
}

namespace pages {

struct SettingControl {
  int id;
  std::string_view setting;  // its name in the settings table
};

// Shows as not set every control whose setting `document` does not give. Called while
// the page fills itself, after it has shown the image. The user's first edit of such a
// control names its setting in `document`, whatever the value.
void ShowNotSet(ui::TemplateDialog& page, CMainDoc& document, const std::vector<SettingControl>& controls);

// The name of the setting that owns `bits` of image byte `offset`; empty when none does.
std::string_view SettingNameAt(int offset, unsigned bits = 0xFF);

}  // namespace pages
