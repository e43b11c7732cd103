/*
 * Lets an erase go ahead only after the controller's configuration was read twice with the same
 * result. BeforeErasing starts the second read and runs a local event loop until it reports;
 * meanwhile the owner window has to keep passing replies and timeouts to OnReply and OnTimeout,
 * which feed that read. Equal reads lead on to the save, and the returned decision carries both
 * the go-ahead and the status text.
 */
#include "app/backup_prompt.h"

#include <QEventLoop>
#include <optional>

#include "config/auto_backup.h"
#include "pages/page_language.h"
#include "platform/language_texts.h"
#include "proxy/COrvaneProc.h"
#include "ui/message_box.h"
#include "ui/notifications.h"

namespace app {

namespace {


std::string Text(std::string_view key) { return platform::CurrentLanguage().GetText(key); }

}  // namespace

BackupPrompt::BackupPrompt(QWidget* parent, COrvaneProc& proxy)
    : parent_(parent), proxy_(proxy), read_(proxy, proxy.Memory()) {}

BackupDecision BackupPrompt::BeforeErasing() {
  using config::SecondReadOutcome;
  BackupDecision decision;
  std::optional<SecondReadOutcome> outcome;
  QEventLoop loop;
  read_.SetRetries(proxy_.Retries());
  // If the callback runs inside Start, quit() has no loop to end yet, so the outcome is tested
  // before exec() is entered.
  read_.Start([&outcome, &loop](SecondReadOutcome finished) {
    outcome = finished;
    loop.quit();
  });
  // The read ends itself (its own deadline); clicks wait until it has.
  if (!outcome) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // An outcome still unset also compares unequal to kSame, so it is reported as no second read.
  if (outcome != SecondReadOutcome::kSame) {
    const std::string why =
        Text(outcome == SecondReadOutcome::kDiffers ? "IDS_BACKUP_READS_DIFFER" : "IDS_BACKUP_NO_SECOND_READ");
    decision.status = pages::FormattedLanguageText("IDS_MSG_BACKUP_NONE", {why});
    ui::MessageBoxWithCaptionLine(parent_, pages::FormattedLanguageText("IDS_MSG_BACKUP_UNPROVEN", {why}), ui::MB_OK | ui::MB_ICONERROR);
    return decision;
  }
  const config::BackupResult saved = config::SaveAutoBackup(proxy_.Memory());
  if (saved.ok) {
    decision.go_on = true;
    decision.path = saved.path;
    decision.status = pages::FormattedLanguageText("IDS_MSG_BACKUP_SAVED", {saved.path.toStdString()});
    return decision;
  }
  decision.status = pages::FormattedLanguageText("IDS_MSG_BACKUP_NONE", {saved.error});
  const int answer =
      ui::MessageBoxWithCaptionLine(parent_, pages::FormattedLanguageText("IDS_MSG_BACKUP_FAILED", {saved.error}), ui::MB_YESNO | ui::MB_ICONWARNING);
  // Any answer other than Yes leaves the erase stopped.
  decision.go_on = answer == ui::IDYES;
  return decision;
}

}  // namespace app
