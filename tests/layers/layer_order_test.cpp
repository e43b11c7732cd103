// Every #include of src/ against the layer order declared in src/layers.txt: an include
// against it fails here even when the file uses nothing of the header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parses a layer list into a rank for each folder plus two sets for the link headers, then scans
// source text line by line and collects a message for each include that breaks the order. A folder
// may include itself and folders of lower rank; an equal rank is refused like a higher one. The
// parser and the checker work on strings alone, so one test feeds them made-up text and the other
// the real tree read from disk.
struct Layers {
  std::map<std::string, int> rank;    // folder -> its line
  std::set<std::string> link_headers;  // reached only by link_users
  std::set<std::string> link_users;
};

// Splits on any whitespace; a blank line gives an empty vector, which ParseLayers skips.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

Layers ParseLayers(const std::string& text) {
  Layers layers;
  std::istringstream in(text);
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    // Without a '#', find returns npos and substr keeps the whole line.
    std::vector<std::string> words = Words(line.substr(0, line.find('#')));
    if (words.empty()) continue;
    const std::string head = words.front();
    if (head == "links" || head == "links-users") {
      auto& set = head == "links" ? layers.link_headers : layers.link_users;
      set.insert(words.begin() + 1, words.end());
      continue;
    }
    // Counts layer lines only, so comments, blanks and the two links lines take no rank: in the
    // first test platform is 1, serial and network 2, proxy 3, app 4. A folder listed twice keeps
    // its last rank.
    ++line_number;
    for (const std::string& folder : words) layers.rank[folder] = line_number;
  }
  return layers;
}

struct SourceFile {
  std::string path;  // relative to src/
  std::string text;
};

// One message per include against the order.
std::vector<std::string> Violations(const Layers& layers, const std::vector<SourceFile>& files) {
  // Matches quoted includes with a folder part only, so <QString> and "generated.h" are passed
  // over. The first group stops at the first slash; deeper folders fall into the second.
  static const std::regex include_line(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/([^"]+)\")");
  std::vector<std::string> found;
  for (const SourceFile& file : files) {
    // Only the top folder counts. A file directly in src/ has no slash, so its own name is looked
    // up as the folder and reported.
    const std::string folder = file.path.substr(0, file.path.find('/'));
    const auto own = layers.rank.find(folder);
    if (own == layers.rank.end()) {
      found.push_back(file.path + ": folder " + folder + "/ has no layer");
      continue;
    }
    std::istringstream in(file.text);
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, include_line)) continue;
      const std::string target = match[1].str();
      const std::string header = target + "/" + match[2].str();
      // Must come before the rank test: app (4) including serial/link.h (2) points downward and
      // would pass there. It also precedes the same-folder exemption, so a folder needs to be in
      // link_users even for its own link header.
      if (layers.link_headers.count(header) && !layers.link_users.count(folder)) {
        found.push_back(file.path + ": " + header + " is a link's own header (use proxy/link.h)");
        continue;
      }
      if (target == folder) continue;
      const auto other = layers.rank.find(target);
      if (other == layers.rank.end()) {
        found.push_back(file.path + ": " + header + " is in a folder with no layer");
      } else if (other->second >= own->second) {
        found.push_back(file.path + ": " + folder + "/ may not include " + header +
                        (other->second == own->second ? " (same layer)" : " (a higher layer)"));
      }
    }
  }
  return found;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LayerOrder, EachKindOfWrongIncludeIsFound) {
  const Layers layers = ParseLayers(
      "# comment\nplatform\nserial network\nproxy\napp\nlinks serial/link.h\nlinks-users serial proxy\n");
  const std::vector<SourceFile> files = {
      {"app/form.cpp", "#include \"proxy/proxy.h\"\n#include \"platform/x.h\"\n#include \"app/form.h\"\n"
                       "#include <QString>\n#include \"generated.h\"\n"},
      {"proxy/proxy.cpp", "#include \"serial/link.h\"\n"},
      {"platform/up.cpp", "#include \"proxy/proxy.h\"\n"},        // upward
      {"serial/peer.cpp", "  #  include \"network/sock.h\"\n"},   // same layer
      {"app/leak.cpp", "#include \"serial/link.h\"\n"},           // a link's header from above
      {"app/odd.cpp", "#include \"nowhere/x.h\"\n"},              // folder not declared
      {"stray/x.cpp", "#include \"platform/x.h\"\n"},             // file in a folder not declared
  };
  // Compared as a vector, so the messages must follow the order of the files above; the first two
  // files add none.
  const std::vector<std::string> expected = {
      "platform/up.cpp: platform/ may not include proxy/proxy.h (a higher layer)",
      "serial/peer.cpp: serial/ may not include network/sock.h (same layer)",
      "app/leak.cpp: serial/link.h is a link's own header (use proxy/link.h)",
      "app/odd.cpp: nowhere/x.h is in a folder with no layer",
      "stray/x.cpp: folder stray/ has no layer",
  };
  EXPECT_EQ(Violations(layers, files), expected);
}

TEST(LayerOrder, EveryIncludeOfTheSourcesKeepsTheDeclaredOrder) {
  const std::filesystem::path root = ORVANE_SOURCE_DIR;
  const Layers layers = ParseLayers(ReadAll(root / "layers.txt"));
  std::vector<SourceFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    // generic_string gives forward slashes on every platform, which Violations needs to cut out
    // the folder.
    files.push_back({std::filesystem::relative(entry.path(), root).generic_string(), ReadAll(entry.path())});
  }
  // Keeps a nearly empty walk from passing with hardly anything checked.
  ASSERT_GT(files.size(), 100u);
  // Also catches a top folder without any .h or .cpp file, which Violations would not see.
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(layers.rank.count(entry.path().filename().string())) << entry.path() << " has no layer";
  }
  const std::vector<std::string> found = Violations(layers, files);
  std::string all;
  for (const std::string& message : found) all += message + "\n";
  EXPECT_TRUE(found.empty()) << all;
}

}  // namespace
