/*
 * Saves the connected controller's configuration before it is erased and, when that fails, leaves
 * it to the user whether to go on.
 */
#include "config/backup_prompt.h"

#include "config/auto_backup.h"
#include "platform/language_texts.h"
#include "ui/message_box.h"
#include "ui/notifications.h"

namespace config {

namespace {

QString Formatted(std::string_view key, std::initializer_list<platform::FormatArg> args) {
  return QString::fromStdString(platform::CurrentLanguage().GetFormattedText(key, args));
}

}  // namespace

BackupDecision BackupBeforeErasing(QWidget* parent, const protocol::ControllerMemory& memory) {
  BackupDecision decision;
  const BackupResult saved = SaveAutoBackup(memory);
  if (saved.ok) {
    decision.go_on = true;
    decision.path = saved.path;
    decision.status = Formatted("IDS_MSG_BACKUP_SAVED", {saved.path.toStdString()});
    return decision;
  }
  decision.status = Formatted("IDS_MSG_BACKUP_NONE", {saved.error});
  // The last line of the text is the caption.
  const QString text = Formatted("IDS_MSG_BACKUP_FAILED", {saved.error});
  // "A\nB\nC" shows "A\nB" under the caption "C"; a text without a line break is shown whole with
  // an empty caption.
  const qsizetype cut = text.lastIndexOf('\n');
  const int answer = ui::MessageBox(parent, cut < 0 ? text : text.left(cut), cut < 0 ? QString() : text.mid(cut + 1),
                                    ui::MB_YESNO | ui::MB_ICONWARNING);
  // Any answer but Yes stops the operation; the path stays empty either way.
  decision.go_on = answer == ui::IDYES;
  return decision;
}

}  // namespace config
