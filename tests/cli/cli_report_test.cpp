// orvane report: the PDF read back with poppler's pdftotext and pdffonts, the HTML parsed,
// against a simulated controller and its saved configuration.
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "cli_fixture.h"
#include "config/setting_words.h"
#include "platform/language_texts.h"
#include "projector/command_text.h"

namespace clitest {
namespace {

// Checks the report as a reader would see it: the page is turned back into plain text and searched
// for the words and values the controller holds. PDF text comes through Command, HTML text through
// HtmlText, and ExpectEverySetting compares either with the simulator's memory as it stands at
// that moment, so a page must be checked before the simulator is changed. That check also switches
// the current language, which has to be the one the page was written in. Further tests cover the
// fingerprint, marks on values out of range, refused requests and a tool installed without its PDF
// program.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line goes through the shell, so callers quote their paths themselves. Only standard output
// is collected and the exit status is dropped; a test that needs either adds "2>&1" or echoes
// "$?". If the pipe can't be opened the result is empty, and the searches made on it then fail.
std::string Command(const std::string& line) {
  std::string out;
  if (FILE* pipe = ::popen(line.c_str(), "r")) {
    // fgets stores at most 4095 bytes at a time; a longer line arrives in pieces, which are joined
    // unchanged.
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    ::pclose(pipe);
  }
  return out;
}

// Table cells wrap where the page is narrow: facts are compared without any blanks.
std::string Squeezed(std::string text) {
  // The lambda takes unsigned char because isspace is undefined for negative values, which the
  // bytes of Korean UTF-8 text would be as plain signed char. remove_if only moves the kept
  // characters forward; erase then cuts off the leftover tail.
  text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }), text.end());
  return text;
}

// The text of an HTML page, parsed strictly; empty (and a failure) when it does not parse.
std::string HtmlText(const std::string& html) {
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>")) << html.substr(0, 40);
  // An XML reader is stricter than a browser: an unclosed tag such as a bare <br> is an error
  // here.
  QXmlStreamReader reader(QByteArray::fromStdString(html));
  std::string text;
  while (!reader.atEnd()) {
    reader.readNext();
    // Each piece of text ends in a newline, so neighbouring cells don't run together. The
    // fingerprint lookup further down relies on that newline after its label.
    if (reader.isCharacters()) text += reader.text().toString().toStdString() + "\n";
  }
  // atEnd() also turns true on an error, so the loop stops at the broken place; the text gathered
  // so far is then dropped rather than returned as if it were the whole page.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
  return reader.hasError() ? std::string() : text;
}

// Orvane is declared again beside Env so that the plain calls in these tests run with the changed
// environment.
class CliReportTest : public CliTest {
 protected:
  RunOptions Env() const {
    RunOptions options = CliTest::Env();
    // The folder is the test's own, so a language chosen by whoever runs the tests can't change
    // the page.
    options.env["XDG_CONFIG_HOME"] = folder_ + "/config";  // no language remembered: Korean
    return options;
  }
  Result Orvane(const std::vector<std::string>& args) const { return RunOrvane(args, Env()); }

  // Every setting's label and value in the words of `language`, as the pages show them.
  void ExpectEverySetting(const std::string& language, const std::string& text) {
    // A false result means the language file was loaded. ASSERT leaves only this helper, not the
    // test that called it.
    ASSERT_FALSE(platform::CurrentLanguage().SetCurrentFile(std::string(ORVANE_LANGUAGE_DIR) + "/" + language + ".ini"));
    const sim::Bytes memory = sim_.Memory();
    config::Image image{};
    std::copy(memory.begin(), memory.end(), image.begin());
    const std::string squeezed = Squeezed(text);
    for (const config::Setting& setting : config::AllSettings()) {
      const std::string value = config::ValueText(setting, image);
      // The search starts at 6, just past "rs232.", so a hit is a second dot:
      // "rs232.power_on.interval" has one at 14 and counts as part of a command row, while a name
      // with one dot goes on to the label check.
      if (setting.name.starts_with("rs232.") && !setting.name.starts_with("rs232.baud") &&
          setting.name.find('.', 6) != std::string_view::npos) {
        // A command row: its bytes in the editor's hex form, in one run.
        if (setting.name.ends_with(".command")) {
          // Searched in the text with its blanks kept, so a command broken over two lines fails.
          EXPECT_NE(text.find(value), std::string::npos) << setting.name << " " << value;
        }
        continue;
      }
      EXPECT_NE(squeezed.find(Squeezed(config::SettingLabelWords(setting))), std::string::npos) << setting.name;
      EXPECT_NE(squeezed.find(Squeezed(config::SettingValueWords(setting, value))), std::string::npos)
          << setting.name << " = " << value;
    }
    // The loop skipped the command rows' labels, so two row names and two part names are looked up
    // by key instead, with three further texts of the page.
    for (const char* key : {"IDS_SETTING_RS232_ROW_POWER_ON", "IDS_SETTING_RS232_ROW_VIDEO_SHOW",
                            "IDS_SETTING_RS232_PART_COUNT", "IDS_SETTING_RS232_PART_INTERVAL", "IDD_PAGEDEF",
                            "IDD_PAGEPROJ", "IDD_PAGENETWORK"})
      EXPECT_NE(squeezed.find(Squeezed(platform::CurrentLanguage().GetText(key))), std::string::npos) << key;
  }
};

TEST_F(CliReportTest, AKoreanPdfOfTheControllerHoldsItsIdentityAndEverySettingInEmbeddedFonts) {
#ifndef ORVANE_HAS_REPORT_PDF
  // GTEST_SKIP returns from the test, so the body below is compiled in such a build but not run.
  GTEST_SKIP() << "the PDF program is built with the window only";
#endif
  const std::string pdf = Path("room.pdf");
  const Result result = Orvane({"--port", pty_, "report", pdf});
  ASSERT_EQ(result.status, 0) << result.err;
  // A missing file reads as an empty string, which fails this comparison instead of throwing.
  EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
  const std::string text = Command("pdftotext -enc UTF-8 '" + pdf + "' -");
  ExpectEverySetting("Korean", text);
  EXPECT_NE(text.find("설치 완료 보고서"), std::string::npos);
  EXPECT_NE(text.find(SimValue("network.mac")), std::string::npos);
  EXPECT_NE(text.find(pty_), std::string::npos) << "where it was read";
  EXPECT_NE(text.find("예, 두 번 읽은 값이 같습니다"), std::string::npos) << "proven by two reads";
  const sim::Bytes info = sim_.Info();
  char firmware[32];
  // %2d pads a single digit with a blank: bytes 1, 4, 3 and 7 give "V1.4. 3 7". The text is
  // searched unsqueezed, so the page must keep those blanks.
  std::snprintf(firmware, sizeof firmware, "V%d.%d.%2d%2d", info[28], info[29], info[30], info[31]);
  EXPECT_NE(text.find(firmware), std::string::npos) << firmware;
  // Every font in the file is embedded, the Korean face among them.
  const std::string fonts = Command("pdffonts '" + pdf + "'");
  std::istringstream lines(fonts);
  std::string line;
  int listed = 0;
  for (int n = 0; std::getline(lines, line); ++n) {
    // pdffonts prints two heading lines before the first font.
    if (n < 2 || line.empty()) continue;
    ++listed;
    EXPECT_NE(line.find(" yes "), std::string::npos) << line;
  }
  // Without this, an empty listing would pass the loop unnoticed.
  EXPECT_GT(listed, 0) << fonts;
  EXPECT_NE(fonts.find("Nanum"), std::string::npos) << fonts;
}

TEST_F(CliReportTest, AnEnglishHtmlOfAFileParsesAndItsFingerprintFollowsTheConfiguration) {
  // The backup comes before any change, so file and controller hold the same configuration until
  // web.port is set below.
  ASSERT_EQ(Orvane({"--port", pty_, "backup", Path("room.json")}).status, 0);
  const Result from_file = Orvane({"report", "--file", Path("room.json"), "--language", "English", "-"});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  const std::string text = HtmlText(from_file.out);
  ExpectEverySetting("English", text);
  EXPECT_NE(text.find("configuration file " + Path("room.json")), std::string::npos);
  EXPECT_NE(text.find("no, taken from a file"), std::string::npos);
  // The same configuration read from the controller has the same fingerprint; a change
  // gives another.
  const auto fingerprint = [](const std::string& page) {
    // The newline is the one HtmlText puts after each piece of text; the first 16 characters of
    // the next piece stand for the whole fingerprint. A page without the label gives an empty
    // string.
    const std::string label = "Configuration fingerprint (SHA-256)\n";
    const std::size_t at = page.find(label);
    return at == std::string::npos ? std::string() : page.substr(at + label.size(), 16);
  };
  const Result from_controller = Orvane({"--port", pty_, "report", "--language", "English", Path("live.html")});
  ASSERT_EQ(from_controller.status, 0) << from_controller.err;
  const std::string live = HtmlText(ReadFile(Path("live.html")));
  // Two pages without a fingerprint would compare equal, so its presence is established first.
  ASSERT_EQ(fingerprint(text).size(), 16u) << text;
  EXPECT_EQ(fingerprint(live), fingerprint(text));
  SetSimValue("web.port", "8080");
  const Result changed = Orvane({"--port", pty_, "report", "--language", "English", "--format", "html", "-"});
  // HtmlText fails the test itself when the output is no page, so a run that printed nothing can't
  // pass as a different fingerprint.
  EXPECT_NE(fingerprint(HtmlText(changed.out)), fingerprint(text));
}

TEST_F(CliReportTest, AValueOutsideItsRangeIsMarked) {
  // The # form stores a number that the setting's range leaves out, and the report prints it back
  // with the # in front.
  SetSimValue("motor.on.screen.delay", "#250");
  SetSimValue("rs232.power_on.interval", "#15");
  const Result result = Orvane({"--port", pty_, "report", "--language", "English", "-"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("<span class=\"out\">#250 s \xE2\x80\x94 outside the allowed range</span>"), std::string::npos);
  EXPECT_NE(result.out.find("<td>2</td><td class=\"out\">#15 s</td>"), std::string::npos) << "the interval, not its row's count";
  const auto count = [&result](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = result.out.find(what); at != std::string::npos; at = result.out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("class=\"out\""), 2u) << "only those two are marked";
}

TEST_F(CliReportTest, WrongRequestsAreRefusedBeforeAnythingIsRead) {
  Write("partial.json", R"({"format": "orvane-configuration", "version": 1, "settings": {"basic.beep": true}})");
  // Status 2 stands for a wrong command line, 3 for a file that can't be used: the last case is
  // well formed and fails on what its file holds.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"report", Path("room.txt")}, 2, "FILE.pdf or FILE.html"},
      {{"report", "--format", "pdf", "-"}, 2, "a PDF goes to a file"},
      {{"report", "--language", "Klingon", Path("r.html")}, 2, "no language file 'Klingon'"},
      {{"report"}, 2, "report takes one file"},
      {{"report", "--file", Path("partial.json"), Path("r.html")}, 3, "partial profile"},
  };
  for (const auto& c : cases) {
    const Result result = Orvane(c.args);
    EXPECT_EQ(result.status, c.status) << c.args.back() << ": " << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
  // Two of the cases name r.html as their target; neither may leave it behind, not even empty.
  EXPECT_FALSE(std::filesystem::exists(Path("r.html")));
}

TEST_F(CliReportTest, WithoutThePdfProgramThePackageIsNamedAndHtmlStillWorks) {
  ASSERT_EQ(Orvane({"--port", pty_, "backup", Path("room.json")}).status, 0);
  // The tool alone, as the orvane package installs it without orvane-utility.
  const std::string alone = Path("bin/orvane");
  std::filesystem::create_directories(Path("bin"));
  // The folder has to exist first. The copy keeps the permissions, so it can be run.
  std::filesystem::copy_file(ORVANE_EXE, alone);
  const std::string run = "XDG_CONFIG_HOME='" + Path("config") + "' '" + alone + "' report --file '" + Path("room.json") + "' ";
  const std::string pdf_run = Command(run + "'" + Path("r.pdf") + "' 2>&1; echo \"status $?\"");
  EXPECT_NE(pdf_run.find("orvane-utility"), std::string::npos) << pdf_run;
  EXPECT_NE(pdf_run.find("status 1"), std::string::npos) << pdf_run;
  EXPECT_FALSE(std::filesystem::exists(Path("r.pdf")));
  const std::string html_run = Command(run + "'" + Path("r.html") + "' 2>&1; echo \"status $?\"");
  EXPECT_NE(html_run.find("status 0"), std::string::npos) << html_run;
  // A page that doesn't parse comes back empty, so this also proves that the HTML is well formed.
  EXPECT_FALSE(HtmlText(ReadFile(Path("r.html"))).empty());
}

}  // namespace
}  // namespace clitest
