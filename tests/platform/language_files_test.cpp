/*
 * Loads the Korean and the English language file and holds them against kWindowKeys and against
 * one another. The first test settles which keys exist; the second goes through the same list text
 * by text and compares printf conversions, captions and file filters; the third finds the
 * languages in the list made from their folder. A new text therefore needs its key in kWindowKeys
 * and a line in both files. Its name matters as well, because the key decides whether the text has
 * to end in a caption.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "platform/ini_file.h"
#include "platform/language_texts.h"

// The language files shipped with the program, checked against the keys the windows use.
namespace {

// The folder is fixed when the tests are compiled, through a macro that has to give something a
// path can be made from, such as a string literal.
const std::filesystem::path kLanguageDir = ORVANE_LANGUAGE_DIR;

// Every key a window, tab or message of the program looks up.
const std::vector<std::string> kWindowKeys = {
    // Main form
    "IDC_BUTTON_SAVE", "IDC_BUTTON_LOAD", "IDC_BUTTON_FACTORYRESET", "IDC_BUTTON_CONNECT",
    "IDD_PAGEDEF", "IDD_PAGEPROJ", "IDD_PAGENETWORK", "IDD_PAGEEXT485", "IDD_PAGEUPDATE",
    "IDS_MSG_SEARCH", "IDS_MSG_DISCONNECT", "IDS_MSG_TCPSEARCH", "IDC_MSG_FACTORYRESET",
    // Basic page
    "IDC_PAGEDEF_HEADER", "IDC_PAD_STATIC_SETTING", "IDC_PAD_CHECK_BEEP",
    "IDC_PWRMACRO_STATIC_SETTING", "IDC_PWRMACRO_STATIC_PON", "IDC_PWRMACRO_CHECK_PONPD",
    "IDC_PWRMACRO_CHECK_PONPROJ", "IDC_PWRMACRO_STATIC_POFF", "IDC_PWRMACRO_CHECK_POFFPD",
    "IDC_PWRMACRO_CHECK_POFFPROJ", "IDC_PWRMACRO_CHECK_PCPD", "IDC_MOTOR_STATIC_PROJON1",
    "IDC_MOTOR_STATIC_PROJON2", "IDC_MOTOR_CHECK_PROJONM1", "IDC_MOTOR_STATIC_PROJONDELAYM1",
    "IDC_MOTOR_STATIC_PROJONTIMEM1", "IDC_MOTOR_CHECK_PROJONM2", "IDC_MOTOR_STATIC_PROJONDELAYM2",
    "IDC_MOTOR_STATIC_PROJONTIMEM2", "IDC_MOTOR_STATIC_PROJOFF1", "IDC_MOTOR_STATIC_PROJOFF2",
    "IDC_MOTOR_CHECK_PROJOFFM1", "IDC_MOTOR_STATIC_PROJOFFDELAYM1",
    "IDC_MOTOR_STATIC_PROJOFFTIMEM1", "IDC_MOTOR_CHECK_PROJOFFM2",
    "IDC_MOTOR_STATIC_PROJOFFDELAYM2", "IDC_MOTOR_STATIC_PROJOFFTIMEM2",
    // Network page
    "IDC_PAGENETWORK_HEADER", "IDC_SYSETH_STATIC_CTRL", "IDC_SYSETH_STATIC_MAC",
    "IDC_SYSETH_STATIC_CTRLPORT", "IDC_IPCONF_STATIC_NETWORK", "IDC_IPCONF_RADIO_DHCP1",
    "IDC_IPCONF_RADIO_DHCP0", "IDC_IPCONF_STATIC_IPADDR", "IDC_IPCONF_STATIC_SUBNET",
    "IDC_IPCONF_STATIC_GATEWAY", "IDC_IPCONF_RADIO_AUTODNS1", "IDC_IPCONF_RADIO_AUTODNS0",
    "IDC_IPCONF_STATIC_DNS1", "IDC_IPCONF_STATIC_DNS2", "IDC_IPCONF_BUTTON_OK",
    "IDC_IPCONF_BUTTON_CANCEL", "IDC_WEBMAN_STATIC_SETTING", "IDC_WEBMAN_CHECK_ENABLE",
    "IDC_WEBMAN_STATIC_HOST", "IDC_WEBMAN_STATIC_URL", "IDC_WEBMAN_STATIC_INDEX",
    "IDC_WEBMAN_BUTTON_OK", "IDC_WEBMAN_BUTTON_CANCEL",
    // Extended-protocol page
    "IDC_PAGEEXT485_HEADER",
    // Projector page
    "IDC_PAGEPROJ_HEADER", "IDC_PROJ_STATIC_NAME", "IDC_PROJ_STATIC_TYPE",
    "IDC_PROJ_BUTTON_FILEIMPORT", "IDC_PROJ_BUTTON_FILEEXPORT",
    // RS-232 commands
    "IDC_PROJRS_STATIC_COMM", "IDC_PROJRS_STATIC_PROTOCOL", "IDC_PROJRS_CHECK_CHARMODE",
    "IDC_PROJRS_STATIC_SENDCNT", "IDC_PROJRS_STATIC_TERMTIME", "IDC_PROJRS_STATIC_PON",
    "IDC_PROJRS_BUTTON_PON", "IDC_PROJRS_STATIC_POFF", "IDC_PROJRS_BUTTON_POFF",
    "IDC_PROJRS_STATIC_IN1", "IDC_PROJRS_BUTTON_IN1", "IDC_PROJRS_STATIC_IN2",
    "IDC_PROJRS_BUTTON_IN2", "IDC_PROJRS_STATIC_IN3", "IDC_PROJRS_BUTTON_IN3",
    "IDC_PROJRS_STATIC_IN4", "IDC_PROJRS_BUTTON_IN4", "IDC_PROJRS_STATIC_CUT",
    "IDC_PROJRS_BUTTON_CUT", "IDC_PROJRS_STATIC_SHOW", "IDC_PROJRS_BUTTON_SHOW",
    // Protocol file dialogs
    "IDS_FILTER_PROJ232",
    // PJLink
    "IDC_PROJPL_STATIC_NETWORK", "IDC_PROJPL_STATIC_IPADDR", "IDC_PROJPL_STATIC_CTRLPORT",
    "IDC_PROJPL_BUTTON_IPSET", "IDC_PROJPL_STATIC_PROTOCOL", "IDC_PROJPL_STATIC_PON",
    "IDC_PROJPL_BUTTON_PON", "IDC_PROJPL_STATIC_POFF", "IDC_PROJPL_BUTTON_POFF",
    "IDC_PROJPL_STATIC_IN1", "IDC_PROJPL_BUTTON_IN1", "IDC_PROJPL_STATIC_IN2",
    "IDC_PROJPL_BUTTON_IN2", "IDC_PROJPL_STATIC_IN3", "IDC_PROJPL_BUTTON_IN3",
    "IDC_PROJPL_STATIC_IN4", "IDC_PROJPL_BUTTON_IN4", "IDC_PROJPL_STATIC_CUT",
    "IDC_PROJPL_BUTTON_CUT", "IDC_PROJPL_STATIC_SHOW", "IDC_PROJPL_BUTTON_SHOW",
    "IDC_PROJPL_CHECK_CUTV", "IDC_PROJPL_CHECK_CUTA", "IDC_PROJPL_STATIC_NOTE_IN1",
    "IDC_PROJPL_STATIC_NOTE_IN2", "IDC_PROJPL_STATIC_NOTE_IN3", "IDC_PROJPL_STATIC_NOTE_IN4",
    "IDC_PROJPL_STATIC_NOTE_CUT1", "IDC_PROJPL_STATIC_NOTE_CUT2",
    // Firmware update page
    "IDC_PAGEUPDATE_HEADER", "IDC_FIRMWARE_STATIC_INFO1", "IDC_FIRMWARE_STATIC_INFO2",
    "IDC_FIRMWARE_STATIC_UPDATE1", "IDC_FIRMWARE_STATIC_UPDATE2", "IDC_FIRMWARE_STATIC_UPDATE3",
    "IDC_FIRMWARE_BUTTON_BROWSE", "IDC_FIRMWARE_BUTTON_START", "IDC_PROGRESS_FWPROC1",
    "IDC_PROGRESS_FWPROC2", "IDC_PROGRESS_FWPROC3", "IDS_FILTER_FWFILE", "IDS_FWMSG_FILE_ERROR",
    "IDS_FWMSG_UPLOAD_COMPLETED",
    // The language of Qt's own words
    "IDS_LOCALE",
    // Linux serial port situations
    "IDS_SERIAL_PERMISSION", "IDS_SERIAL_LOST",
    // Link notices
    "IDS_TCP_NOANSWER", "IDS_TCP_LOST", "IDS_MSG_NOTSAVED",
    // Network page: refused texts, unreachable fixed addresses, the new address
    "IDS_NETMSG_FIELD_TOO_LONG", "IDS_NETMSG_PORT_RANGE", "IDS_NETMSG_FIELD_CONTROL_CHAR", "IDS_NETMSG_UNREACHABLE_IP", "IDS_MSG_NEWADDRESS",
    "IDS_MSG_ETHERNET_SENT", "IDS_NETMSG_ETHERNET_NEWADDRESS", "IDS_NETMSG_ETHERNET_AUTOMATIC",
    // Connecting: an image proven by a second read, a broadcast address
    "IDS_MSG_READS_DISAGREE", "IDS_MSG_NO_SECOND_READ", "IDS_MSG_BROADCAST_NONE",
    "IDS_MSG_BROADCAST_ONE", "IDS_NETMSG_BROADCAST_CHOOSE",
    // Start-up: unusable host, unreadable language file
    "IDS_MSG_BADHOST", "IDS_MSG_LANGUAGE_ERROR",
    // Configuration files: export, import with preview, automatic backups
    "IDS_FILTER_CONFIGFILE", "IDS_MSG_CONFIG_SAVED", "IDS_MSG_CONFIG_SAVE_ERROR", "IDS_MSG_CONFIG_READ_ERROR",
    "IDS_MSG_CONFIG_NO_CHANGE", "IDD_CONFIG_PREVIEW", "IDC_CONFIG_PREVIEW_SETTING", "IDC_CONFIG_PREVIEW_CONTROLLER",
    "IDC_CONFIG_PREVIEW_FILE", "IDC_CONFIG_PREVIEW_COUNTS", "IDC_CONFIG_PREVIEW_OTHER_MAC", "IDC_CONFIG_PREVIEW_NO_MAC",
    "IDC_CONFIG_PREVIEW_OTHER_BYTES",
    "IDC_CONFIG_PREVIEW_FIRMWARE", "IDC_CONFIG_PREVIEW_PARTIAL", "IDC_CONFIG_PREVIEW_APPLY",
    "IDC_CONFIG_PREVIEW_CANCEL", "IDS_MSG_RESTORING", "IDS_MSG_RESTORE_DONE", "IDS_MSG_RESTORE_PARTIAL",
    "IDS_MSG_RESTORE_FAILED", "IDS_MSG_RESTORE_NO_READBACK", "IDS_MSG_BACKUP_SAVED", "IDS_MSG_BACKUP_NONE",
    "IDS_MSG_BACKUP_FAILED", "IDS_MSG_FACTORYRESET_BACKUP", "IDS_MSG_BACKUP_UNPROVEN", "IDS_BACKUP_READS_DIFFER",
    "IDS_BACKUP_NO_SECOND_READ",
    // Why a configuration file or a value in it is refused
    "IDS_VALUE_NOT_BOOL", "IDS_VALUE_NOT_NUMBER", "IDS_VALUE_NO_IPV4", "IDS_VALUE_NOT_IPV4",
    "IDS_VALUE_NOT_MAC", "IDS_VALUE_NOT_UTF8", "IDS_VALUE_ZERO_CHARACTER", "IDS_VALUE_CONTROL_CHARACTER",
    "IDS_VALUE_TEXT_TOO_LONG", "IDS_VALUE_NOT_CHOICE", "IDS_VALUE_NOT_HEX_BYTE", "IDS_VALUE_COMMAND_TOO_LONG",
    "IDS_VALUE_TOO_MANY_CHARACTERS", "IDS_VALUE_NOT_SINGLE_BYTE", "IDS_CONFIG_NOT_JSON",
    "IDS_CONFIG_NOT_OBJECT", "IDS_CONFIG_GIVEN_TWICE", "IDS_CONFIG_WRONG_FORMAT", "IDS_CONFIG_BAD_VERSION",
    "IDS_CONFIG_NEWER_VERSION", "IDS_CONFIG_UNKNOWN_ENTRY", "IDS_CONFIG_ENTRY_NOT_TEXT",
    "IDS_CONFIG_BAD_MAC_ENTRY", "IDS_CONFIG_BAD_IMAGE", "IDS_CONFIG_BAD_SETTINGS",
    "IDS_CONFIG_UNKNOWN_SETTING", "IDS_CONFIG_NOT_A_VALUE", "IDS_CONFIG_JSON_LIST", "IDS_CONFIG_JSON_OBJECT",
    "IDS_CONFIG_JSON_NULL", "IDS_CONFIG_EMPTY", "IDS_CONFIG_TOO_LARGE", "IDS_CONFIG_UNREADABLE",
    "IDS_FILE_NOT_REGULAR",
    // Firmware upload: an upload that stopped, and its progress line
    "IDS_FWMSG_UPLOAD_STOPPED", "IDS_FW_PROGRESS",
    // Projector protocol files: unreadable or unwritable file, defaulted line settings
    "IDS_PROJMSG_FILE_READ_ERROR", "IDS_PROJMSG_FILE_WRITE_ERROR", "IDS_PROJMSG_EXPORT_DEFAULT_SERIAL",
    // Find controllers
    "IDS_FINDER_TITLE", "IDS_FINDER_ENTRY", "IDS_FINDER_NETWORK", "IDS_FINDER_SEARCH", "IDS_FINDER_STOP", "IDS_FINDER_CONNECT",
    "IDS_FINDER_CLOSE", "IDS_FINDER_COL_ADDRESS", "IDS_FINDER_COL_MAC", "IDS_FINDER_COL_NAME",
    "IDS_FINDER_COL_INDEX", "IDS_FINDER_COL_FIRMWARE", "IDS_FINDER_COL_STATE", "IDS_FINDER_READY",
    "IDS_FINDER_BUSY", "IDS_FINDER_BUSY_CHOSEN", "IDS_FINDER_SEARCHING", "IDS_FINDER_DONE", "IDS_FINDER_NONE", "IDS_FINDER_STOPPED",
    "IDS_FINDER_BAD_NETWORK", "IDS_FINDER_TOO_LARGE", "IDS_FINDER_NO_NETWORK", "IDS_FINDER_SCAN_FAILED",
    // Stop for the upload and the restore, the connect button's other word, the factory
    // reset's end and search deadline, unknown command tokens
    "IDC_BUTTON_STOP", "IDS_BUTTON_DISCONNECT", "IDC_FIRMWARE_BUTTON_STOP", "IDS_FW_STOPPING", "IDS_FW_BOOT_LOADER_WAITING",
    "IDS_MSG_RESTORE_STOPPING", "IDS_MSG_FACTORY_RESET_DONE", "IDS_MSG_FACTORY_RESET_NOT_FOUND",
    "IDS_MSG_COMMAND_UNKNOWN_TOKENS", "IDS_MSG_RESTORE_STOPPED", "IDS_MSG_RESTORE_STOPPED_STATUS",
    // Network settings that would cut the controller off
    "IDS_NETRULE_MAC_GROUP", "IDS_NETRULE_IP", "IDS_NETRULE_MASK", "IDS_NETRULE_GATEWAY",
    "IDS_NETRULE_GATEWAY_SUBNET",
    // Settings and values as the import preview shows them
    "IDS_SETTING_BASIC_BEEP", "IDS_SETTING_POWER_START_PD", "IDS_SETTING_POWER_START_PROJECTOR",
    "IDS_SETTING_POWER_END_PD", "IDS_SETTING_POWER_END_PROJECTOR", "IDS_SETTING_POWER_PD_TRIGGER",
    "IDS_SETTING_MOTOR_ON_SCREEN", "IDS_SETTING_MOTOR_OFF_SCREEN", "IDS_SETTING_MOTOR_ON_ELEVATION",
    "IDS_SETTING_MOTOR_OFF_ELEVATION", "IDS_SETTING_MOTOR_OFF_SCREEN_DELAY",
    "IDS_SETTING_MOTOR_OFF_SCREEN_TIME", "IDS_SETTING_MOTOR_ON_SCREEN_DELAY",
    "IDS_SETTING_MOTOR_ON_SCREEN_TIME", "IDS_SETTING_MOTOR_OFF_ELEVATION_DELAY",
    "IDS_SETTING_MOTOR_OFF_ELEVATION_TIME", "IDS_SETTING_MOTOR_ON_ELEVATION_DELAY",
    "IDS_SETTING_MOTOR_ON_ELEVATION_TIME", "IDS_SETTING_NETWORK_MAC", "IDS_SETTING_NETWORK_DHCP",
    "IDS_SETTING_NETWORK_AUTO_DNS", "IDS_SETTING_NETWORK_IP", "IDS_SETTING_NETWORK_GATEWAY",
    "IDS_SETTING_NETWORK_SUBNET_MASK", "IDS_SETTING_NETWORK_DNS1", "IDS_SETTING_NETWORK_DNS2",
    "IDS_SETTING_NETWORK_MANAGEMENT_PORT", "IDS_SETTING_RS232_BAUD", "IDS_SETTING_RS232_DATA_BITS",
    "IDS_SETTING_RS232_STOP_BITS", "IDS_SETTING_RS232_PARITY", "IDS_SETTING_PROJECTOR_CONTROL",
    "IDS_SETTING_RS232_SHOW_AS_TEXT", "IDS_SETTING_PJLINK_ADDRESS", "IDS_SETTING_PJLINK_PORT",
    "IDS_SETTING_PJLINK_INPUT", "IDS_SETTING_PJLINK_AV_MUTE", "IDS_SETTING_PROJECTOR_NAME",
    "IDS_SETTING_RS232_ROW", "IDS_SETTING_RS232_ROW_POWER_ON", "IDS_SETTING_RS232_ROW_POWER_OFF",
    "IDS_SETTING_RS232_ROW_INPUT1", "IDS_SETTING_RS232_ROW_INPUT2", "IDS_SETTING_RS232_ROW_INPUT3",
    "IDS_SETTING_RS232_ROW_INPUT4", "IDS_SETTING_RS232_ROW_VIDEO_CUT", "IDS_SETTING_RS232_ROW_VIDEO_SHOW",
    "IDS_SETTING_RS232_PART_COMMAND", "IDS_SETTING_RS232_PART_COUNT", "IDS_SETTING_RS232_PART_INTERVAL",
    "IDS_SETTING_WEB_ENABLED", "IDS_SETTING_WEB_PORT", "IDS_SETTING_WEB_HOST", "IDS_SETTING_WEB_PATH",
    "IDS_SETTING_WEB_INDEX", "IDS_VALUE_ON", "IDS_VALUE_OFF", "IDS_VALUE_UNSET", "IDS_VALUE_NONE",
    "IDS_VALUE_EVEN", "IDS_VALUE_ODD", "IDS_VALUE_RS232", "IDS_VALUE_PJLINK", "IDS_VALUE_PICTURE",
    "IDS_VALUE_SOUND", "IDS_VALUE_BOTH", "IDS_VALUE_BAUD", "IDS_VALUE_SECONDS", "IDS_VALUE_EMPTY",
    // A configuration file edited without a controller
    "IDC_BUTTON_OPENFILE", "IDC_BUTTON_SAVEFILE", "IDS_MSG_FILE_OPENED", "IDS_MSG_FILE_UNSAVED",
    "IDS_MSG_FILE_TO_CONTROLLER", "IDS_FW_NEEDS_CONTROLLER",
    // The commissioning report, its menu entry and its save
    "IDS_REPORT_TITLE", "IDS_REPORT_WRITTEN", "IDS_REPORT_PROGRAM", "IDS_REPORT_FINGERPRINT", "IDS_REPORT_IDENTITY",
    "IDS_REPORT_IN_USE", "IDS_REPORT_FIRMWARE", "IDS_REPORT_READ_FROM", "IDS_REPORT_FROM_PORT", "IDS_REPORT_FROM_HOST",
    "IDS_REPORT_FROM_FILE", "IDS_REPORT_PROOF", "IDS_REPORT_PROOF_YES", "IDS_REPORT_PROOF_NO", "IDS_REPORT_PROOF_FILE",
    "IDS_REPORT_NOT_KNOWN", "IDS_REPORT_OUT_OF_RANGE", "IDS_REPORT_SETTING", "IDS_REPORT_VALUE",
    "IDS_REPORT_CHARACTERS", "IDS_REPORT_MENU", "IDS_FILTER_REPORT", "IDS_MSG_REPORT_SAVED", "IDS_MSG_REPORT_ERROR",
};
// Message boxes of the configuration files, whose last line is the caption.
const std::set<std::string> kConfigurationBoxes = {"IDS_MSG_CONFIG_SAVE_ERROR", "IDS_MSG_CONFIG_READ_ERROR",
                                                   "IDS_MSG_RESTORE_FAILED", "IDS_MSG_BACKUP_FAILED",
                                                   "IDS_MSG_FACTORYRESET_BACKUP", "IDS_MSG_RESTORE_STOPPED",
                                                   "IDS_MSG_FILE_UNSAVED", "IDS_MSG_FILE_TO_CONTROLLER", "IDS_MSG_BACKUP_UNPROVEN",
                                                   "IDS_MSG_REPORT_ERROR"};

// Loads one language file by its bare name, so "Korean" means Korean.ini in kLanguageDir. No
// TextCheck is passed, so Load uses its default. A file that cannot be loaded is reported here and
// replaced by an empty IniFile, with which the caller goes on: lookups then give the fallback text
// and the key set is empty, so expect a run of further failures after the first one.
platform::IniFile LoadLanguage(const char* name) {
  std::error_code error;
  auto ini = platform::IniFile::Load(kLanguageDir / (std::string(name) + ".ini"), error);
  // An ASSERT would not compile here, as it returns without a value from a function that has to
  // return one.
  EXPECT_TRUE(ini.has_value()) << name << ": " << error.message();
  return ini ? *ini : platform::IniFile{};
}

// A set, so that the order of the lines in a file does not matter when its keys are compared. Case
// does matter, though Get ignores it: a key written as ids_locale would be found by a lookup and
// still make the first test fail, as one key missing and another unknown.
std::set<std::string> KeySet(const platform::IniFile& ini) {
  const auto keys = ini.Keys(platform::kLanguageSection);
  return {keys.begin(), keys.end()};
}

// The printf conversions of a text, in order: a translation must keep them.
std::vector<std::string> Conversions(const std::string& text) {
  // Flags, width and precision are part of the match, so "%2d" and "%d" count as different. A
  // blank is a flag too: "50 % of" yields "% o", as printf would read it. The pattern is static so
  // that it is built once and not again for each text.
  static const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?[a-zA-Z%]");
  std::vector<std::string> found;
  // Matches do not overlap, so "%%d" gives "%%" alone and its d is taken as plain text.
  for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it)
    found.push_back(it->str());
  // The order is kept because printf takes its arguments by position: "%s %d" and "%d %s" hold the
  // same conversions but need different calls.
  return found;
}

}  // namespace

TEST(LanguageFiles, BothHaveEveryKeyOfTheWindowsAndNoOther) {
  const auto korean = LoadLanguage("Korean");
  const auto english = LoadLanguage("English");
  const std::set<std::string> wanted(kWindowKeys.begin(), kWindowKeys.end());
  // Has to be checked on its own: the set has already dropped a key listed twice, so the
  // comparisons below would pass with it.
  EXPECT_EQ(wanted.size(), kWindowKeys.size()) << "a key is listed twice";
  // Equal sets rule out both kinds of drift: a listed key that the file lacks, and a line left in
  // the file after its key was taken off the list.
  EXPECT_EQ(KeySet(korean), wanted);
  EXPECT_EQ(KeySet(english), wanted);
  EXPECT_EQ(korean.Keys(platform::kLanguageSection).size(), wanted.size()) << "a key is written twice";
  EXPECT_EQ(english.Keys(platform::kLanguageSection).size(), wanted.size()) << "a key is written twice";
}

TEST(LanguageFiles, TranslationsKeepFormatsMessagesAndFilters) {
  const auto korean = LoadLanguage("Korean");
  const auto english = LoadLanguage("English");
  for (const auto& key : kWindowKeys) {
    // A missing key falls back to "" and is caught by the test for emptiness below, as is a key
    // with nothing after its equals sign. ExpandLineBreaks runs first because the caption is the
    // last line of a text, and a value in an INI file cannot hold a line break as such.
    const std::string ko = platform::ExpandLineBreaks(korean.Get(platform::kLanguageSection, key, ""));
    const std::string en = platform::ExpandLineBreaks(english.Get(platform::kLanguageSection, key, ""));
    EXPECT_FALSE(ko.empty()) << key;
    EXPECT_FALSE(en.empty()) << key;
    // A text without conversions gives an empty list, so a conversion in only one of the two
    // languages fails as well. A mismatch matters because the same arguments have to suit both
    // languages: a %s where a number is passed would make printf read the number as a pointer.
    EXPECT_EQ(Conversions(ko), Conversions(en)) << key;
    // The key's name decides which texts end in a caption line. IDS_NETMSG_PORT_RANGE has one by
    // its prefix, IDS_MSG_RESTORE_FAILED by being in kConfigurationBoxes, IDC_MSG_FACTORYRESET by
    // its full name; IDS_MSG_RESTORING matches none of these and must not have one. The prefix
    // IDS_PROJMSG_FILE_ cannot be shortened to IDS_PROJMSG_, because
    // IDS_PROJMSG_EXPORT_DEFAULT_SERIAL would then need a caption. A new message box under
    // IDS_MSG_ has to be added to the set.
    const bool has_caption = key.starts_with("IDS_FWMSG_") || key.starts_with("IDS_FILTER_") ||
                             key == "IDC_MSG_FACTORYRESET" || key.starts_with("IDS_NETMSG_") ||
                             kConfigurationBoxes.contains(key) || key.starts_with("IDS_PROJMSG_FILE_");
    for (const auto& text : {ko, en}) {
      const auto [message, caption] = platform::SplitMessageAndCaption(text);
      // Fails in both directions: for a caption that is missing, and for one that turns up under a
      // name that promises none.
      EXPECT_EQ(!caption.empty(), has_caption) << key << ": " << text;
      // For a filter, the part split off as the caption is the default extension. It has to recur
      // as the pattern at the end of the message; otherwise a file saved with that extension would
      // not be among those the pattern lists.
      if (key.starts_with("IDS_FILTER_")) {
        // "name (*.x)|*.x|" and the default extension ".x".
        EXPECT_TRUE(message.ends_with("|*" + caption + "|")) << key << ": " << text;
      }
    }
  }
  // Formats the program fills in.
  EXPECT_EQ(Conversions(korean.Get("STRING", "IDC_FIRMWARE_STATIC_INFO2", "")),
            (std::vector<std::string>{"%s", "%d", "%d", "%2d", "%2d"}));
  // The loop shows that the two files agree, not that they agree on the right conversions, so some
  // are written out here. Asking the Korean file is enough, as the English one must have the same
  // lists. The section is given as "STRING" instead of the constant: should it be renamed in the
  // constant and the files together, Get would give "" and the check would fail.
  EXPECT_EQ(Conversions(korean.Get("STRING", "IDC_PROGRESS_FWPROC2", "")), (std::vector<std::string>{"%d"}));
  EXPECT_EQ(Conversions(korean.Get("STRING", "IDS_SERIAL_PERMISSION", "")), (std::vector<std::string>{"%s"}));
  EXPECT_EQ(Conversions(korean.Get("STRING", "IDS_SERIAL_LOST", "")), (std::vector<std::string>{"%s"}));
  for (const char* key : {"IDS_TCP_NOANSWER", "IDS_TCP_LOST", "IDS_MSG_NOTSAVED"})
    EXPECT_EQ(Conversions(korean.Get("STRING", key, "")), (std::vector<std::string>{"%s"})) << key;
  // %s stands before %d, so the text has to be passed first and the number second.
  EXPECT_EQ(Conversions(korean.Get("STRING", "IDS_NETMSG_FIELD_TOO_LONG", "")), (std::vector<std::string>{"%s", "%d"}));
  for (const char* key : {"IDS_MSG_NEWADDRESS", "IDS_NETMSG_ETHERNET_NEWADDRESS", "IDS_NETMSG_ETHERNET_AUTOMATIC"})
    EXPECT_EQ(Conversions(korean.Get("STRING", key, "")), (std::vector<std::string>{"%s"})) << key;
  // This text takes no argument; a conversion in it would have nothing to fill it.
  EXPECT_TRUE(Conversions(korean.Get("STRING", "IDS_MSG_ETHERNET_SENT", "")).empty());
  EXPECT_EQ(Conversions(korean.Get("STRING", "IDS_MSG_BADHOST", "")), (std::vector<std::string>{"%s"}));
  // Both conversions are %s, so swapping their places in a translation would not show here, though
  // it would exchange the two inserted texts. Keep them in the order in which the arguments are
  // passed.
  EXPECT_EQ(Conversions(korean.Get("STRING", "IDS_MSG_LANGUAGE_ERROR", "")), (std::vector<std::string>{"%s", "%s"}));
}

TEST(LanguageFiles, AreListedByTheLanguageList) {
  // The list is made from the folder, so the checks below show that the languages can be found
  // there by name, which loading a file by its fixed path does not.
  const auto names = platform::ListLanguages(kLanguageDir);
  // Should the default language be renamed, its file has to be renamed with it, or this lookup
  // comes back empty.
  EXPECT_TRUE(platform::FindLanguage(names, platform::kDefaultLanguage).has_value());
  EXPECT_TRUE(platform::FindLanguage(names, "English").has_value());
}
