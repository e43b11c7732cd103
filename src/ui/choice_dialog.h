#pragma once
// A question with a list of answers to choose one from (which controller, of several).
// Tests (and any caller that must not block) install a handler that answers instead of
// showing a modal dialog, as for message boxes.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ui {

struct ChoiceRequest {
  QString caption;
  QString prompt;
  QStringList items;
};

// The index of the chosen item; -1 when the user cancelled. Nothing is preselected as
// accepted: Enter without a choice and Esc both cancel.
int ChooseItem(QWidget* parent, const QString& caption, const QString& prompt, const QStringList& items);

using ChoiceHandler = std::function<int(const ChoiceRequest&)>;
// Installs a handler (an empty one restores the real dialog); returns the previous one.
ChoiceHandler SetChoiceHandler(ChoiceHandler handler);

}  // namespace ui
