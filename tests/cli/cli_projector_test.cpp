// orvane projector import/export: the same writes in the same order as the projector page.
#include <fstream>
#include <sstream>

#include "cli_fixture.h"
#include "projector/protocol_file.h"

namespace clitest {
namespace {

using sim::Request;

TEST_F(CliTest, ProjectorImportWritesAsThePageDoesAndExportReadsItBack) {
  Write("Beamer X1.ini",
        "[PROJECTOR]\nSERIAL_INFO=19200,8,1,0\nPOWER_ON=A0 01 01 0D\nPOWER_OFF=A0 01 00 0D\n"
        "INPUT_RGB=A1 02 01 0D\nINPUT_02=A1 02 02 0D\nVIDEO_CUT=A2 01 01 0D\n");
  // Taken before the import, because the expected image and writes are worked out from the memory
  // the command will start from.
  const sim::Bytes before = sim_.Memory();
  std::error_code error;
  const auto expected = projector::ImportProtocolFile(before.data(), Path("Beamer X1.ini"), error);
  ASSERT_TRUE(expected);

  const Result run = Orvane({"projector", "import", Path("Beamer X1.ini")});
  ASSERT_EQ(run.status, 0) << run.err;
  const sim::Bytes after = sim_.Memory();
  EXPECT_TRUE(std::equal(after.begin(), after.end(), expected->image.begin()));
  // The name comes from the file's name without its extension, as the file's text holds none.
  EXPECT_EQ(SimValue("projector.name"), "Beamer X1");
  // The writes, in the page's order: address and data of each block write.
  std::vector<sim::Bytes> written;
  // The log also holds other requests, so the block writes are picked out with their order kept.
  for (const sim::Received& received : sim_.GetStats().log)
    if (received.kind == Request::kBlockWrite) written.push_back(received.bytes);
  // The counts must agree before the loop uses one index for both lists.
  ASSERT_EQ(written.size(), expected->writes.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const projector::BlockWrite& w = expected->writes[i];
    // A block write carries its address in bytes 4 and 5, low byte first, and its data from byte
    // 8: 0x34 then 0x12 would be address 0x1234.
    EXPECT_EQ(written[i][4] | (written[i][5] << 8), w.address) << "write " << i;
    EXPECT_TRUE(std::equal(w.data.begin(), w.data.end(), written[i].begin() + 8)) << "write " << i;
  }

  const Result exported = Orvane({"projector", "export", Path("out.ini")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::stringstream text;
  text << std::ifstream(Path("out.ini")).rdbuf();
  EXPECT_NE(text.str().find("SERIAL_INFO=19200,8,1,0"), std::string::npos) << text.str();
  // This command was imported as INPUT_RGB, yet the export writes it under a number. VIDEO_SHOW
  // was not in the imported file at all, and its key is still expected.
  EXPECT_NE(text.str().find("INPUT_01=A1 02 01 0D"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("VIDEO_SHOW="), std::string::npos) << text.str();
}

// The statuses tell the causes apart: 3 for a file that is missing or not a protocol file, 1 for a
// controller whose settings rule the import out, and 2 for a mistaken command line.
TEST_F(CliTest, ProjectorImportRefusals) {
  EXPECT_EQ(Orvane({"projector", "import", Path("missing.ini")}).status, 3);
  const sim::Bytes before = sim_.Memory();
  Write("README.md", "# Orvane\n\nSee orvane --help.\n");
  Write("other.ini", "[OTHER]\nPOWER_ON=01\n");
  for (const char* name : {"README.md", "other.ini"}) {
    const Result refused = Orvane({"projector", "import", Path(name)});
    EXPECT_EQ(refused.status, 3) << name;
    EXPECT_NE(refused.err.find("not a protocol file"), std::string::npos) << refused.err;
  }
  // Compared before SetSimValue below, which changes the memory itself.
  EXPECT_EQ(sim_.Memory(), before);
  Write("p.ini", "[PROJECTOR]\nPOWER_ON=01\n");
  // The file p.ini has the right section, so the refusal must come from the controller's control
  // setting. The value is loaded straight into the simulator and does not count as a block write.
  SetSimValue("projector.control", "PJLINK");
  const Result pjlink = Orvane({"projector", "import", Path("p.ini")});
  EXPECT_EQ(pjlink.status, 1);
  EXPECT_NE(pjlink.err.find("PJLink"), std::string::npos) << pjlink.err;
  EXPECT_EQ(Orvane({"projector", "rename", Path("p.ini")}).status, 2);
  // Covers the whole test: no refused command, including the PJLink one, got as far as writing a
  // block.
  EXPECT_EQ(sim_.GetStats().Count(Request::kBlockWrite), 0);
}

}  // namespace
}  // namespace clitest
