// Looks a dialog template up by its resource id.
#include "res/dialogs.h"

namespace ui {

const DialogTemplate* FindDialogTemplate(int id) {
  static const DialogTemplate* const kAll[] = {
      &dialogs::kMainForm,      &dialogs::kUpdatePage,     &dialogs::kBasicPage,
      &dialogs::kProjectorPage, &dialogs::kNetworkPage,    &dialogs::kExt485Page,
      &dialogs::kProjectorRs232, &dialogs::kProjectorPjLink,
  };
  for (const DialogTemplate* t : kAll) {
    if (t->id == id) return t;
  }
  return nullptr;
}

}  // namespace ui
