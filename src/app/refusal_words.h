#pragma once
// Why a configuration file can't be used, in the words of the current language file:
// each setting by its label (and the name the file uses), English where a language file
// lacks a text.
#include <QString>

#include "config/configuration_file.h"

namespace app {

QString RefusalWords(const config::Refusal& refusal);
// "<file>: <why>" for a file refused when read; the English message for anything else.
QString FileRefusalText(const config::FileResult& result);

}  // namespace app
