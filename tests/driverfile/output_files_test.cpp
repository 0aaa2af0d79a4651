#include <gtest/gtest.h>

#include <map>

#include "platform/platform.h"
#include "support/fixture_builder.h"
#include "support/platform_double.h"
#include "support/transcripts.h"

namespace {

using enum platform::DosError;

using fixture::DosStamp;
using fixture::Image;
using fixture::kFound;
using fixture::kV3;
using fixture::kVersionTime;
using testdouble::Call;
using testdouble::PutFile;
using testdouble::RunProgram;
using testdouble::TheWorld;
namespace t = transcript;

// A patched driver's own stamp, unrelated to the one stored inside it.
constexpr uint32_t kPatchedFound = DosStamp(2001, 5, 6, 12, 34, 56);

struct Left {
  Image bytes;
  uint32_t stamp;
  bool operator==(const Left&) const = default;
};
using Directory = std::map<std::string, Left>;

Directory Files() {
  Directory files;
  for (const auto& file : TheWorld().files) files[file.name] = {file.bytes, file.stamp};
  return files;
}

class OutputFiles : public testing::Test {
 protected:
  void SetUp() override { testdouble::ResetWorld(); }
};

// The restored driver takes the stamp stored inside the patched one, never
// the patched file's own, which a rename keeps.
TEST_F(OutputFiles, RestoredStampFollowsWhatThePatchedImageStores) {
  const Image unpatched = fixture::Unpatched(kV3);
  struct {
    const char* what;
    const char* tail;
    fixture::PatchOptions options;
    uint32_t expected;
  } cases[] = {
      {"the fixture's stamp", "/R", {}, kFound},
      {"the fixture's stamp, fax, renamed", "/B", {.fax = true}, kFound},
      {"no stamp stored", "/R", {.noStamp = true}, DosStamp(2001, 5, 6, 0, 0, 30)},
      {"a stamp from early 2020", "/R", {.stamp = {0x50, 0x61, 0x5A, 0x10}}, 0x50615A10u},
      {"a stamp of 'PATD'", "/R", {.stamp = {'P', 'A', 'T', 'D'}}, 0x50415444u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testdouble::ResetWorld();
    const Image patched = fixture::Patched(kV3, c.options);
    PutFile("COMM.DRV", patched, kPatchedFound);
    EXPECT_EQ(RunProgram(c.tail).exitCode, 0);
    const bool renames = c.tail[1] == 'B';
    EXPECT_EQ(Files(),
              (Directory{{renames ? "BAUDLIFT.DRV" : "COMM.DRV", {patched, kPatchedFound}},
                         {renames ? "COMM.DRV" : "COMM_ORG.DRV", {unpatched, c.expected}}}));
  }
}

// /N writes its output whether or not a file of that name is there, and
// leaves COMM.DRV as it was.
TEST_F(OutputFiles, AnExistingOutputIsOverwrittenWithoutNotice) {
  for (const char* existing : {"", "baudlift.drv"}) {
    SCOPED_TRACE(existing);
    testdouble::ResetWorld();
    PutFile("COMM.DRV", fixture::Unpatched(kV3), kFound);
    if (*existing != 0) PutFile(existing, Image(50000, 0xEE), 7);
    const auto result = RunProgram("/N");
    EXPECT_EQ(result.console, t::Banner(true) + t::DiskSpace(1'000'000) + t::OriginalVerdict() +
                                  t::Congratulation());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Files(), (Directory{{"COMM.DRV", {fixture::Unpatched(kV3), kFound}},
                                  {*existing != 0 ? existing : "BAUDLIFT.DRV",
                                   {fixture::Patched(kV3), kVersionTime}}}));
  }
}

TEST_F(OutputFiles, AFirstRenameThatFailsIsReportedAndTheRunGoesOn) {
  struct {
    const char* tail;
    Image found;
    const char* blocker;
    const char* line;
    const char* written;
  } cases[] = {
      {"/P", fixture::Unpatched(kV3), "COMM_ORG.DRV", "Already  exist COMM_ORG.DRV !!",
       "BAUDLIFT.DRV"},
      {"/P", fixture::Unpatched(kV3), "Comm_Org.Drv", "Already  exist COMM_ORG.DRV !!",
       "BAUDLIFT.DRV"},
      {"/B", fixture::Patched(kV3), "BAUDLIFT.DRV", "Already exist BAUDLIFT.DRV !!",
       "COMM_ORG.DRV"},
      {"/O", fixture::Patched(kV3, {.oldLayout = true}), "baudlift.drv",
       "Already exist BAUDLIFT.DRV !!", "COMM_ORG.DRV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocker);
    testdouble::ResetWorld();
    PutFile("COMM.DRV", c.found, kFound);
    PutFile(c.blocker, {1, 2, 3}, 9);
    const auto result = RunProgram(c.tail);
    const bool forward = c.tail[1] == 'P';
    EXPECT_EQ(result.console, t::Banner(true) + t::DiskSpace(1'000'000) +
                                  (forward ? t::OriginalVerdict() : t::PatchedVerdict()) + c.line +
                                  "\r\n" + (forward ? t::Congratulation() : t::RePatchUpOk()));
    EXPECT_EQ(result.exitCode, 0);
    const Directory files = Files();
    EXPECT_EQ(files.at("COMM.DRV"), (Left{c.found, kFound}));
    EXPECT_EQ(files.at(c.blocker), (Left{{1, 2, 3}, 9}));
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(files.count(c.written));
  }
}

TEST_F(OutputFiles, AnOutputThatCannotBeCreatedIsRefused) {
  for (bool readOnly : {true, false}) {
    testdouble::ResetWorld();
    PutFile("COMM.DRV", fixture::Patched(kV3), kFound);
    if (readOnly) PutFile("COMM_ORG.DRV", {9}, 3, true);
    if (!readOnly) TheWorld().faults.push_back({Call::Create, 1, kErrorTooManyOpenFiles, -1});
    const auto result = RunProgram("/R");
    EXPECT_EQ(result.console, t::Banner(false) + t::DiskSpace(1'000'000) + t::PatchedVerdict() +
                                  "ERROR:  Don't Make (COMM_ORG.DRV)\r\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(Files().at("COMM.DRV"), (Left{fixture::Patched(kV3), kFound}));
  }
}

// Reading COMM.DRV or writing the output, a failed operation ends the run;
// an incomplete output is removed again.
TEST_F(OutputFiles, AFailedFileOperationLeavesOnlyComDrvAsItWas) {
  const std::string verdict = t::OriginalVerdict();
  struct {
    testdouble::Fault fault;
    std::string end;  // what follows the disk check
    int exitCode;
  } cases[] = {
      {{Call::Length, 1, kErrorInvalidHandle, -1},
       "Runtime error 006 at 0001:0122.\r\n",
       kErrorInvalidHandle},
      {{Call::Close, 1, kErrorInvalidHandle, -1},
       "Runtime error 006 at 0001:013E.\r\n",
       kErrorInvalidHandle},
      {{Call::GetStamp, 1, kErrorInvalidHandle, -1},
       "Runtime error 006 at 0001:01E6.\r\n",
       kErrorInvalidHandle},
      {{Call::Seek, 1, 25, -1}, "Runtime error 025 at 0001:0204.\r\n", 25},
      {{Call::Read, 1, 0, 10479}, "Runtime error 100 at 0001:0231.\r\n", kErrorShortRead},
      {{Call::Read, 1, 30, -1}, "Runtime error 030 at 0001:0231.\r\n", 30},
      {{Call::Close, 2, kErrorInvalidHandle, -1},
       "Runtime error 006 at 0001:0257.\r\n",
       kErrorInvalidHandle},
      {{Call::Write, 1, 0, 4096},
       verdict + "Runtime error 101 at 0001:0445.\r\n",
       kErrorShortWrite},
      {{Call::Write, 1, 0, 0}, verdict + "Runtime error 101 at 0001:0445.\r\n", kErrorShortWrite},
      {{Call::Write, 1, 29, -1}, verdict + "Runtime error 029 at 0001:0445.\r\n", 29},
      {{Call::Seek, 2, 25, -1}, verdict + "Runtime error 025 at 0001:0418.\r\n", 25},
      {{Call::Close, 3, kErrorInvalidHandle, -1},
       verdict + "Runtime error 006 at 0001:0483.\r\n",
       kErrorInvalidHandle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    testdouble::ResetWorld();
    PutFile("COMM.DRV", fixture::Unpatched(kV3), kFound);
    TheWorld().faults.push_back(c.fault);
    const auto result = RunProgram("/P");
    EXPECT_EQ(result.console, t::Banner(true) + t::DiskSpace(1'000'000) + c.end);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(Files(), (Directory{{"COMM.DRV", {fixture::Unpatched(kV3), kFound}}}));
  }
}

TEST_F(OutputFiles, AFailedSecondRenameIsUndoneBeforeTheRunTimeError) {
  struct {
    const char* tail;
    Image found;
    const char* written;
  } cases[] = {
      {"/P", fixture::Unpatched(kV3), "BAUDLIFT.DRV"},
      {"/B", fixture::Patched(kV3), "COMM_ORG.DRV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    testdouble::ResetWorld();
    PutFile("COMM.DRV", c.found, kFound);
    TheWorld().faults.push_back({Call::Rename, 2, kErrorAccessDenied, -1});
    const auto result = RunProgram(c.tail);
    const bool forward = c.tail[1] == 'P';
    EXPECT_EQ(result.console, t::Banner(true) + t::DiskSpace(1'000'000) +
                                  (forward ? t::OriginalVerdict() : t::PatchedVerdict()) +
                                  "Runtime error 005 at 0000:0F3A.\r\n");
    EXPECT_EQ(result.exitCode, kErrorAccessDenied);
    const Directory files = Files();
    EXPECT_EQ(files.at("COMM.DRV"), (Left{c.found, kFound}));
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(files.count(c.written));
  }
}

// Where a fault leaves files other than a run would, the last line says so;
// a first rename that fails for another reason than an existing name is a
// run-time error, with the complete output left; a break inside the file
// sequence waits until the files are whole.
TEST_F(OutputFiles, FaultsInTheFileSequenceAreToldAndLoseNothing) {
  const Image unpatched = fixture::Unpatched(kV3);
  const Image patched = fixture::Patched(kV3);
  testdouble::Fault breakAtWrite{Call::Write, 1, 0};
  breakAtWrite.breakBefore = true;
  struct {
    const char* name;
    const char* tail;
    Image found;
    std::vector<testdouble::Fault> faults;
    std::string end;  // what follows the check's verdict
    int exitCode;
    Directory left;
  } cases[] = {
      {"undo fails after /P",
       "/P",
       unpatched,
       {{Call::Rename, 2, 31}, {Call::UndoRename, 1, 29}},
       "Runtime error 031 at 0001:0568.\r\nCOMM.DRV is now COMM_ORG.DRV\r\n",
       31,
       {{"BAUDLIFT.DRV", {patched, kVersionTime}}, {"COMM_ORG.DRV", {unpatched, kFound}}}},
      {"undo fails after /B",
       "/B",
       patched,
       {{Call::Rename, 2, 31}, {Call::UndoRename, 1, 29}},
       "Runtime error 031 at 0001:0568.\r\nCOMM.DRV is now BAUDLIFT.DRV\r\n",
       31,
       {{"BAUDLIFT.DRV", {patched, kFound}}, {"COMM_ORG.DRV", {unpatched, kFound}}}},
      {"delete fails",
       "/N",
       unpatched,
       {{Call::Write, 1, 0, 4096}, {Call::Discard, 1, 29}},
       "Runtime error 101 at 0001:0445.\r\nBAUDLIFT.DRV is incomplete\r\n",
       kErrorShortWrite,
       {{"BAUDLIFT.DRV",
         {Image(patched.begin(), patched.begin() + 4096), testdouble::kSystemNowStamp}},
        {"COMM.DRV", {unpatched, kFound}}}},
      {"first rename fails",
       "/P",
       unpatched,
       {{Call::Rename, 1, 31}},
       "Runtime error 031 at 0001:0531.\r\n",
       31,
       {{"BAUDLIFT.DRV", {patched, kVersionTime}}, {"COMM.DRV", {unpatched, kFound}}}},
      {"break while writing",
       "/P",
       unpatched,
       {breakAtWrite},
       "",
       255,
       {{"COMM.DRV", {patched, kVersionTime}}, {"COMM_ORG.DRV", {unpatched, kFound}}}},
      {"break while writing, second rename fails",
       "/P",
       unpatched,
       {breakAtWrite, {Call::Rename, 2, kErrorAccessDenied, -1}},
       "Runtime error 005 at 0000:0F3A.\r\n",
       kErrorAccessDenied,
       {{"BAUDLIFT.DRV", {patched, kVersionTime}}, {"COMM.DRV", {unpatched, kFound}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testdouble::ResetWorld();
    PutFile("COMM.DRV", c.found, kFound);
    TheWorld().faults = c.faults;
    const auto result = RunProgram(c.tail);
    const bool forward = c.tail[1] != 'B';
    EXPECT_EQ(result.console, t::Banner(true) + t::DiskSpace(1'000'000) +
                                  (forward ? t::OriginalVerdict() : t::PatchedVerdict()) + c.end);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(Files(), c.left);
  }
}

TEST_F(OutputFiles, NothingIsCreatedBeforeTheCheckAndComDrvIsOnlyRenamed) {
  PutFile("COMM.DRV", fixture::Unpatched(kV3), kFound);
  RunProgram("/P");
  EXPECT_EQ(TheWorld().calls, (std::vector<std::string>{
                                  "open COMM.DRV", "open COMM.DRV", "create BAUDLIFT.DRV",
                                  "rename COMM.DRV COMM_ORG.DRV", "rename BAUDLIFT.DRV COMM.DRV"}));
}

}  // namespace
