#pragma once
// The colours and fonts the pages give their headers, group titles and notes.
#include <QColor>
#include <initializer_list>

#include "ui/app_fonts.h"
#include "ui/template_dialog.h"

namespace pages {

inline const QColor kHeaderColor{0, 49, 150};
inline const QColor kGroupTitleColor{37, 87, 255};
inline const QColor kNoteColor{72, 115, 255};

// The page header: bold and in the header colour.
inline void StyleHeader(ui::TemplateDialog& page, int id) {
  page.SetControlFont(id, ui::BoldFont());
  page.SetTextColor(id, kHeaderColor);
}

inline void SetTextColors(ui::TemplateDialog& page, std::initializer_list<int> ids, const QColor& color) {
  for (int id : ids) page.SetTextColor(id, color);
}

}  // namespace pages
