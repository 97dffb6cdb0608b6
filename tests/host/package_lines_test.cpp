// Firmware packages on a real line: fwx --identify against fwx-modem, a
// rehearsal with fwx-modem --firmware, and a modem of another package, which
// never answers and is never sent an image.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "images/images.h"
#include "tests/host/line_programs.h"
#include "tools/firmware_package/firmware_package.h"

namespace {

using fwx_test::fwx_on;
using fwx_test::kQuietFast;
using fwx_test::ModemProgram;

// fwx-modem on a pty with these options; its link is the line for fwx.
struct PtyModem {
  explicit PtyModem(std::vector<std::string> options)
      : link(fwx_test::scratch_directory() + "/modem"), modem([&] {
          options.insert(options.begin(), {"--pty", link});
          return options;
        }()) {}
  std::string link;
  ModemProgram modem;
};

// The line of `folder`/firmware.txt that gives `key`.
int manifest_line(const std::string &folder, const std::string &key) {
  std::ifstream manifest(folder + "/firmware.txt");
  std::string line;
  for (int number = 1; std::getline(manifest, line); ++number)
    if (line.starts_with(key + " ") || line.starts_with(key + "=")) return number;
  return 0;
}

// A package whose modem is not the one this fwx was built for: the
// generator's second one, or the stand-in when this build took that.
const std::string &other_package() {
  static const std::string folder = [] {
    const std::string dir = fwx_test::scratch_directory();
    for (std::vector<std::string> which : {std::vector<std::string>{"--second"}, std::vector<std::string>{}}) {
      which.insert(which.begin(), {"--out", dir});
      EXPECT_EQ(fwx_test::run_program(FWX_IMAGE_GEN, which).exit_code, 0);
      if (package::stream_crc(package::read_firmware_package(dir).modem_code) != ExpectedImageCrc) break;
    }
    return dir;
  }();
  return folder;
}

const char kLooking[] = "  Looking for modem...\n";

TEST(IdentifyOnALine, TellsTheIdentificationAndThatTheModemWouldBeProgrammed) {
  PtyModem session({});
  const auto run = fwx_on(session.link, {"--identify", "/b=115200"});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.output, std::string(kLooking) +
                            "  Identification : country E2, platform 0D, reserved 00, fourth 07\n"
                            "  This fwx would program this modem (nothing was sent to it).\n");
  const auto [report, code] = session.modem.finish();
  // The modem took the refusal: no phase, nothing written.
  EXPECT_EQ(report, "flash does not hold the carried modem code\nRAM does not hold the carried loader\n");
}

TEST(IdentifyOnALine, ARefusedModemEndsWithTheHandshakesStatus) {
  PtyModem session({"--scenario", "loader.platform=7"});
  const auto run = fwx_on(session.link, {"--identify", "/b=115200"});
  EXPECT_EQ(run.exit_code, 16);
  EXPECT_EQ(run.output, std::string(kLooking) +
                            "  Identification : country E2, platform 07, reserved 00, fourth 07\n"
                            "  This fwx would not program this modem.\n"
                            "  ERROR(16) Modem platform not compatible with FWX\n");
}

// Its silence is told as what it likeliest is, before cabling and power.
TEST(PackageOnALine, AModemOfAnotherPackageNeverAnswersAndIsSentNoImage) {
  const std::string first_cause =
      "no byte came back to the attention sequence; first check that the modem's firmware package is "
      "the one this fwx was built for";
  {
    PtyModem session({"--firmware", other_package()});
    const auto run = fwx_on(session.link, {"--identify", "/b=115200"});
    EXPECT_EQ(run.exit_code, 13);
    EXPECT_EQ(run.output, std::string(kLooking) + "  This fwx would not program this modem.\n"
                                                  "  ERROR(13) Modem not responding\n");
    EXPECT_TRUE(run.errors.starts_with("fwx: " + first_cause)) << run.errors;
  }
  PtyModem session({"--firmware", other_package()});
  const auto run = fwx_on(session.link, kQuietFast);
  // Without an answer the handshake fails as a whole.
  EXPECT_EQ(run.exit_code, 15);
  EXPECT_EQ(run.output, std::string(kLooking) + "  ERROR(15) Handshake failed\n");
  EXPECT_TRUE(run.errors.starts_with("fwx: " + first_cause)) << run.errors;
  const auto [report, code] = session.modem.finish();
  EXPECT_EQ(report, "flash does not hold the carried modem code\nRAM does not hold the carried loader\n") << "no image bytes came";
}

TEST(PackageOnALine, ARehearsalPlaysThePackageFromItsFolder) {
  PtyModem session({"--firmware", FWX_PACKAGE_FOLDER});
  const auto run = fwx_on(session.link, kQuietFast);
  fwx_test::expect_verified_download(run, session.modem.finish());
}

// fwx-modem stops with the reader's message and exit code 2: on a folder
// with nothing in it, on files that are no regular files (which it must
// neither wait on nor read), and with what it echoes escaped.
TEST(PackageOnALine, FwxModemRefusesABrokenPackageNamingTheFault) {
  struct Broken {
    const char *what;
    std::function<std::string(const std::string &folder)> make;  // the folder to give, the message
  };
  // The build's package with its loader replaced by `make_loader`'s.
  const auto with_loader = [](const std::string &folder, const std::function<void(const std::string &)> &make_loader) {
    std::filesystem::copy(FWX_PACKAGE_FOLDER, folder, std::filesystem::copy_options::recursive);
    const std::filesystem::path loader = package::read_firmware_package(folder).files[1];
    std::filesystem::remove(loader);
    make_loader(loader.string());
    return "firmware.txt:" + std::to_string(manifest_line(folder, "loader")) + ": cannot read " + loader.string();
  };
  const Broken cases[] = {
      {"nothing there",
       [](const std::string &folder) {
         return folder + "/firmware.txt: cannot read " + folder + "/firmware.txt: No such file or directory";
       }},
      {"a manifest that is a directory",
       [](const std::string &folder) {
         std::filesystem::create_directory(folder + "/firmware.txt");
         return folder + "/firmware.txt: cannot read " + folder + "/firmware.txt: a directory, not a regular file";
       }},
      {"a loader that is a directory",
       [&](const std::string &folder) {
         return folder + "/" +
                with_loader(folder, [](const std::string &p) { std::filesystem::create_directory(p); }) +
                ": a directory, not a regular file";
       }},
      {"a loader that is a FIFO nobody writes",
       [&](const std::string &folder) {
         return folder + "/" + with_loader(folder, [](const std::string &p) { mkfifo(p.c_str(), 0600); }) +
                ": a FIFO, not a regular file";
       }},
  };
  for (const Broken &c : cases) {
    const std::string folder = fwx_test::scratch_directory();
    const std::string message = c.make(folder);
    const auto run = fwx_test::run_program(FWX_MODEM_PROGRAM, {"--pty", folder + "/modem", "--firmware", folder});
    EXPECT_EQ(run.exit_code, 2) << c.what;
    EXPECT_EQ(run.errors, "fwx-modem: firmware package: " + message + "\n") << c.what;
  }
  // A folder whose name holds an escape sequence is named escaped.
  const std::string folder = fwx_test::scratch_directory() + "/\x1B[2J";
  const auto run = fwx_test::run_program(FWX_MODEM_PROGRAM, {"--pty", folder + "/modem", "--firmware", folder});
  EXPECT_EQ(run.exit_code, 2);
  const std::string shown = folder.substr(0, folder.size() - 4) + "\\x1B[2J";
  EXPECT_EQ(run.errors, "fwx-modem: firmware package: " + shown + "/firmware.txt: cannot read " + shown +
                            "/firmware.txt: No such file or directory\n");
}

}  // namespace
