#include <gtest/gtest.h>

#include "driverfile/driver_image.h"
#include "driverfile/driver_loading.h"
#include "platform/platform.h"
#include "program/program_start.h"
#include "support/fixture_builder.h"
#include "support/platform_double.h"
#include "support/transcripts.h"

namespace {

using enum platform::DosError;

using testdouble::Call;
using testdouble::PutFile;
using testdouble::RunProgram;
using testdouble::TheWorld;
namespace t = transcript;

const std::string kPipelineBanner = t::Banner(true);

class DriverLoading : public testing::Test {
 protected:
  void SetUp() override { testdouble::ResetWorld(); }
};

TEST_F(DriverLoading, FreeSpaceOfExactly22000PassesAndOneLessFails) {
  PutFile("COMM.DRV", {});
  TheWorld().freeSpace = 22000;
  EXPECT_EQ(RunProgram("/N").console,
            kPipelineBanner + t::DiskSpace(22000) +
                t::Lines({"ERROR:  File Size (COMM.DRV 0)", "Try Patch up ....",
                          "Can Not Patch Type COMM.DRV"}));
  // A drive that cannot be queried is taken as one without room; a drive
  // that is not ready is an error of its own rather than a lack of room.
  struct {
    uint16_t code;
    std::string last;
    int exitCode;
  } cases[] = {
      {0, "Error :Not Enough Disk Space !!\r\n", 1},
      {kErrorInvalidDrive, "Error :Not Enough Disk Space !!\r\n", 1},
      {kErrorDriveNotReady, "Runtime error 152 at 0001:0047.\r\n", kErrorDriveNotReady},
  };
  for (const auto& c : cases) {
    testdouble::ResetWorld();
    TheWorld().freeSpace = 21999;
    TheWorld().freeSpaceCode = c.code;
    const auto result = RunProgram("/N");
    EXPECT_EQ(result.console, kPipelineBanner + "Disk Free Space Check ....\r\n" + c.last);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(TheWorld().calls.empty()) << "the disk check comes before the driver";
  }
}

TEST_F(DriverLoading, AFreeSpaceBeyondThirtyTwoBitsPrintsInFull) {
  TheWorld().freeSpace = 281462092005375ull;  // 65535 x 65535 x 65535
  EXPECT_NE(RunProgram("/N").console.find("Disk Free Space is 281462092005375 bytes Ok !!\r\n"),
            std::string::npos);
}

TEST_F(DriverLoading, MissingOrReadOnlyDriverIsNotFound) {
  for (bool present : {false, true}) {
    testdouble::ResetWorld();
    if (present) PutFile("COMM.DRV", fixture::Unpatched(fixture::kV3), 0, true);
    const auto result = RunProgram("/P");
    EXPECT_EQ(result.console,
              kPipelineBanner + t::DiskSpace(1'000'000) + "ERROR:  File not found (COMM.DRV)\r\n");
    EXPECT_EQ(result.exitCode, 1);
  }
}

TEST_F(DriverLoading, TheSecondOpenFailingIsNotFoundToo) {
  PutFile("COMM.DRV", fixture::Unpatched(fixture::kV3));
  TheWorld().faults.push_back({Call::Open, 2, kErrorTooManyOpenFiles, -1});
  const auto result = RunProgram("/P");
  EXPECT_EQ(result.console,
            kPipelineBanner + t::DiskSpace(1'000'000) + "ERROR:  File not found (COMM.DRV)\r\n");
  EXPECT_EQ(result.exitCode, 1);
}

TEST_F(DriverLoading, UnknownSizesUpTo20000AreANoticeAndLargerOnesRefused) {
  struct {
    uint16_t size;
    std::string after;
    int exitCode;
  } cases[] = {
      {20000,
       "ERROR:  File Size (COMM.DRV 20000)\r\n" + t::kTry + "Can Not Patch Type COMM.DRV\r\n", 1},
      {20001, "ERROR:  File Size (COMM.DRV 20001)\r\n", 1},
      {0, "ERROR:  File Size (COMM.DRV 0)\r\n" + t::kTry + "Can Not Patch Type COMM.DRV\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    testdouble::ResetWorld();
    PutFile("COMM.DRV", fixture::Background(c.size, 7));
    const auto result = RunProgram("/P");
    EXPECT_EQ(result.console, kPipelineBanner + t::DiskSpace(1'000'000) + c.after);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

TEST_F(DriverLoading, EmptyDriverGoesToTheReverseSearchAsWell) {
  PutFile("comm.drv", {});
  const auto result = RunProgram("/R");
  EXPECT_EQ(result.console, t::Banner(false) + t::DiskSpace(1'000'000) +
                                "ERROR:  File Size (COMM.DRV 0)\r\n" + t::kTryRe +
                                "No Patch eria COMM.DRV\r\n");
  EXPECT_EQ(result.exitCode, 1);
}

struct LoadRun {
  uint8_t variant;
  uint16_t size;
  uint8_t stamp[4];
};
LoadRun loaded;

void LoadOnly() {
  program::InitGlobals();
  driverfile::IdentifyDriver();
  driverfile::LoadDriverImage();
  loaded.variant = driverfile::VariantIndex;
  loaded.size = driverfile::DriverSize;
  for (int i = 0; i < 4; ++i) loaded.stamp[i] = driverfile::SavedStamp[i];
}

TEST_F(DriverLoading, KnownSizesGiveTheirRowSilentlyAndTheStampIsCut) {
  for (uint8_t variant = 0; variant < 4; ++variant) {
    testdouble::ResetWorld();
    const auto image = fixture::Unpatched(fixture::kKnownLayouts[variant]);
    PutFile("COMM.DRV", image, fixture::kFound);
    EXPECT_EQ(testdouble::CatchExit(LoadOnly), -1);
    EXPECT_EQ(loaded.variant, variant);
    EXPECT_EQ(loaded.size, image.size());
    EXPECT_EQ(TheWorld().console, "");
    EXPECT_EQ(std::vector<uint8_t>(loaded.stamp, loaded.stamp + 4),
              (std::vector<uint8_t>{0x1A, 0x6D, 0x83, 0xC0}));
    EXPECT_EQ(std::vector<uint8_t>(driverfile::DriverImage, driverfile::DriverImage + image.size()),
              image);
  }
}

}  // namespace
