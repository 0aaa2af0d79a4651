/*
 * Builds the table of whole-program runs, with the exact console text, exit code and files each
 * run or scenario must leave. Small helpers join the transcript pieces into the text of a
 * successful patch or restore, with a placeholder where the free-space figure belongs. The runs of
 * one scenario follow each other on the same files, so a later run starts from what the earlier
 * one left. WithFreeSpace then puts a real figure into an expected transcript before it is
 * compared.
 */
#include "support/scenarios.h"

#include <iterator>

#include "support/transcripts.h"

namespace scenario {
namespace {

using fixture::DosStamp;
using fixture::Image;
using fixture::kFaxVersionTime;
using fixture::kFound;
using fixture::kV3;
using fixture::kVersionTime;
using transcript::kTry;
using transcript::kTryRe;
namespace t = transcript;

// Also marks the bystander files of a few bytes below, so that a run that rewrote one would show
// in its stamp as well as in its bytes.
constexpr uint32_t kEarly2020 = DosStamp(2020, 3, 1, 10, 20, 30);

// The wording must stay equal to that of transcript::DiskSpace, which prints digits where this has
// the placeholder.
std::string Disk() {
  return std::string("Disk Free Space Check ....\r\nDisk Free Space is ") + kFreeSpace +
         " bytes Ok !!\r\n\r\n";
}

// `renameLine` is the message of a first rename that failed.
std::string Forward(const std::string& middle, bool fax = false,
                    const std::string& renameLine = "") {
  // `middle` is what comes between the free-space lines and the verdict: empty for a driver
  // recognised by its size, otherwise the search line, after a size notice if there is one. A
  // failed rename is reported after the verdict and the congratulation still follows.
  return t::Banner(true) + Disk() + middle + t::OriginalVerdict() + renameLine +
         t::Congratulation(fax);
}

std::string Reverse(char mode, const std::string& middle, const std::string& renameLine = "") {
  // Mode R leaves the machine lines out of the banner; B and O keep them.
  return t::Banner(mode != 'R') + Disk() + middle + t::PatchedVerdict() + renameLine +
         t::RePatchUpOk();
}

std::string SizeNotice(size_t size) {
  return "ERROR:  File Size (COMM.DRV " + std::to_string(size) + ")\r\n";
}

// The `after` lists are in name order, as the header demands: BAUDLIFT.DRV, COMM.DRV,
// COMM_ORG.DRV, the last two in that order because '.' sorts before '_'.
std::vector<Scenario> Build() {
  const Image unpatched = fixture::Unpatched(kV3);
  const fixture::PatchOptions stamped{};
  const Image patched = fixture::Patched(kV3, stamped);
  std::vector<Scenario> all;

  all.push_back({"PatchRenames",
                 {{"COMM.DRV", unpatched, kFound}},
                 {{"/P", "", Forward(""), 0}},
                 {{"COMM.DRV", patched, kVersionTime}, {"COMM_ORG.DRV", unpatched, kFound}}});
  // The second run meets the BAUDLIFT.DRV of the first and must replace it without a word. The
  // pair also covers both switch characters and both letter cases.
  all.push_back({"PatchIntoBaudliftTwice",
                 {{"COMM.DRV", unpatched, kFound}},
                 {{"-n", "", Forward(""), 0}, {"/N", "", Forward(""), 0}},
                 {{"BAUDLIFT.DRV", patched, kVersionTime}, {"COMM.DRV", unpatched, kFound}}});
  all.push_back({"PatchFax",
                 {{"COMM.DRV", unpatched, kFound}},
                 {{"/P /F", "", Forward("", true), 0}},
                 {{"COMM.DRV", fixture::Patched(kV3, {.fax = true}), kFaxVersionTime},
                  {"COMM_ORG.DRV", unpatched, kFound}}});
  all.push_back({"PatchFaxIntoBaudlift",
                 {{"COMM.DRV", unpatched, kFound}},
                 {{"/N /F", "", Forward("", true), 0}},
                 {{"BAUDLIFT.DRV", fixture::Patched(kV3, {.fax = true}), kFaxVersionTime},
                  {"COMM.DRV", unpatched, kFound}}});
  // The patched file itself is stamped kVersionTime, so the kFound expected on the restored driver
  // has to come out of the patched bytes.
  all.push_back({"RestoreIntoCommOrg",
                 {{"COMM.DRV", patched, kVersionTime}},
                 {{"/R", "", Reverse('R', ""), 0}},
                 {{"COMM.DRV", patched, kVersionTime}, {"COMM_ORG.DRV", unpatched, kFound}}});
  all.push_back({"RestoreRenames",
                 {{"COMM.DRV", patched, kVersionTime}},
                 {{"/B", "", Reverse('B', ""), 0}},
                 {{"BAUDLIFT.DRV", patched, kVersionTime}, {"COMM.DRV", unpatched, kFound}}});
  all.push_back({"RestoreOlderLayout",
                 {{"COMM.DRV", fixture::Patched(kV3, {.oldLayout = true}), kVersionTime}},
                 {{"/O", "", Reverse('O', ""), 0}},
                 {{"BAUDLIFT.DRV", fixture::Patched(kV3, {.oldLayout = true}), kVersionTime},
                  {"COMM.DRV", unpatched, kFound}}});
  // /P leaves the original as COMM_ORG.DRV, but that name is gone at the end: /B must finish with
  // the restored driver as COMM.DRV and the patched one as BAUDLIFT.DRV.
  all.push_back({"PatchThenRestoreGivesTheDriverBack",
                 {{"COMM.DRV", unpatched, kFound}},
                 {{"/P", "", Forward(""), 0}, {"/B", "", Reverse('B', ""), 0}},
                 {{"BAUDLIFT.DRV", patched, kVersionTime}, {"COMM.DRV", unpatched, kFound}}});
  {
    fixture::PatchOptions early{.stamp = {0x50, 0x61, 0x52, 0x8F}};
    // The patched file keeps the driver's date but takes 1:11:00 as its time; restoring brings
    // back the full 10:20:30.
    all.push_back({"DriverFromEarly2020KeepsItsStamp",
                   {{"COMM.DRV", unpatched, kEarly2020}},
                   {{"/P", "", Forward(""), 0}, {"/B", "", Reverse('B', ""), 0}},
                   {{"BAUDLIFT.DRV", fixture::Patched(kV3, early), DosStamp(2020, 3, 1, 1, 11, 0)},
                    {"COMM.DRV", unpatched, kEarly2020}}});
  }
  all.push_back({"NoStampStoredGivesHalfAMinutePastMidnight",
                 {{"COMM.DRV", fixture::Patched(kV3, {.noStamp = true}), kVersionTime}},
                 {{"/R", "", Reverse('R', ""), 0}},
                 {{"COMM.DRV", fixture::Patched(kV3, {.noStamp = true}), kVersionTime},
                  {"COMM_ORG.DRV", unpatched, DosStamp(1993, 3, 13, 0, 0, 30)}}});
  all.push_back({"PatchOnPatchedStopsBeforeAnyFile",
                 {{"COMM.DRV", patched, kVersionTime}},
                 {{"/P", "", t::Banner(true) + Disk() + t::ForwardOnPatched(), 0}},
                 {{"COMM.DRV", patched, kVersionTime}}});
  all.push_back({"RestoreOnUnpatchedStopsBeforeAnyFile",
                 {{"COMM.DRV", unpatched, kFound}},
                 {{"/R", "", t::Banner(false) + Disk() + t::ReverseOnOriginal(), 0}},
                 {{"COMM.DRV", unpatched, kFound}}});
  // Each direction tries both checks, in its own order, before giving up. That ends with exit code
  // 0, and the second run finds the driver untouched by the first.
  all.push_back({"NeitherStateStopsBeforeAnyFile",
                 {{"COMM.DRV", fixture::Neither(kV3), kFound}},
                 {{"/N", "", t::Banner(true) + Disk() + t::ForwardOnNeither(), 0},
                  {"/B", "", t::Banner(true) + Disk() + t::ReverseOnNeither(), 0}},
                 {{"COMM.DRV", fixture::Neither(kV3), kFound}}});
  // The current layout fails the older layout's check and is not an original either, so the text
  // is that of a driver in neither state.
  all.push_back({"OlderLayoutOptionOnCurrentLayout",
                 {{"COMM.DRV", patched, kVersionTime}},
                 {{"/O", "", t::Banner(true) + Disk() + t::ReverseOnNeither(), 0}},
                 {{"COMM.DRV", patched, kVersionTime}}});
  // The rename to COMM_ORG.DRV fails, so the patched driver stays as BAUDLIFT.DRV and COMM.DRV
  // remains the original, still with exit code 0. The two spaces in "Already  exist" belong to
  // this message; the one in the restoring case has a single space.
  all.push_back({"PatchWithCommOrgPresent",
                 {{"COMM.DRV", unpatched, kFound}, {"COMM_ORG.DRV", {1, 2, 3}, kEarly2020}},
                 {{"/P", "", Forward("", false, "Already  exist COMM_ORG.DRV !!\r\n"), 0}},
                 {{"BAUDLIFT.DRV", patched, kVersionTime},
                  {"COMM.DRV", unpatched, kFound},
                  {"COMM_ORG.DRV", {1, 2, 3}, kEarly2020}}});
  // With BAUDLIFT.DRV taken, the patched COMM.DRV cannot move aside, so the restored driver is
  // left under COMM_ORG.DRV.
  all.push_back({"RestoreWithBaudliftPresent",
                 {{"COMM.DRV", patched, kVersionTime}, {"BAUDLIFT.DRV", {4, 5}, kEarly2020}},
                 {{"/B", "", Reverse('B', "", "Already exist BAUDLIFT.DRV !!\r\n"), 0}},
                 {{"BAUDLIFT.DRV", {4, 5}, kEarly2020},
                  {"COMM.DRV", patched, kVersionTime},
                  {"COMM_ORG.DRV", unpatched, kFound}}});
  // /C brings on the search, so its first line is printed before the refusal, and no BAUDLIFT.DRV
  // is left behind.
  all.push_back({"CompressedDriverIsRefused",
                 {{"COMM.DRV", fixture::Compressed(kV3), kFound}},
                 {{"/N /C", "",
                   t::Banner(true) + Disk() + kTry +
                       t::Lines({"This COMM.DRV is Compression Type !!", "Prease Using EXPAND.EXE",
                                 "ex. > EXPAND c:\\comm.drv a:\\windows\\system\\comm.drv"}),
                   0}},
                 {{"COMM.DRV", fixture::Compressed(kV3), kFound}}});

  // These sizes are known, yet /C makes both directions search, so the search line appears without
  // a size notice. Both images must be built with the same v + 10, or the expected bytes would not
  // belong to the same driver.
  for (uint8_t v = 0; v < 4; ++v) {
    const auto& layout = fixture::kKnownLayouts[v];
    const Image original = fixture::Unpatched(layout, v + 10);
    const Image result = fixture::Patched(layout, {}, v + 10);
    all.push_back({"CompulsiveSearchOnVariant" + std::to_string(v),
                   {{"COMM.DRV", original, kFound}},
                   {{"/C /P", "", Forward(kTry), 0}, {"/B /C", "", Reverse('B', kTryRe), 0}},
                   {{"BAUDLIFT.DRV", result, kVersionTime}, {"COMM.DRV", original, kFound}}});
  }
  {
    // No /C is given here: the unknown size alone leads to the search, and the notice precedes the
    // search line in both directions.
    const auto& layout = fixture::kRelocatedLayout;
    const Image original = fixture::Unpatched(layout, 77);
    const std::string notice = SizeNotice(layout.size);
    all.push_back({"RelocatedDriverFoundBySearch",
                   {{"COMM.DRV", original, kFound}},
                   {{"/P /F", "", Forward(notice + kTry, true), 0},
                    {"/R", "", Reverse('R', notice + kTryRe), 0}},
                   {{"COMM.DRV", fixture::Patched(layout, {.fax = true}, 77), kFaxVersionTime},
                    {"COMM_ORG.DRV", original, kFound}}});
  }
  {
    // At 47 bytes the search must end cleanly with a failure, exit code 1, and the file unchanged.
    const Image small = fixture::Background(47, 3);
    all.push_back(
        {"TinyDriver",
         {{"COMM.DRV", small, kFound}},
         {{"/P", "",
           t::Banner(true) + Disk() + SizeNotice(47) + kTry + "Can Not Patch Type COMM.DRV\r\n",
           1}},
         {{"COMM.DRV", small, kFound}}});
  }
  // Every main option on every fixture, found by size or by the search.
  const fixture::Layout layouts[] = {fixture::kKnownLayouts[0], fixture::kKnownLayouts[1],
                                     fixture::kKnownLayouts[2], fixture::kKnownLayouts[3],
                                     fixture::kRelocatedLayout};
  for (size_t i = 0; i < std::size(layouts); ++i) {
    const auto& layout = layouts[i];
    // Follows the order of `layouts`: indexes 0 to 3 are the known ones and 4 is the relocated
    // one, so a new known layout must go before it and raise this limit.
    const bool known = i < 4;
    const std::string fwd = known ? "" : SizeNotice(layout.size) + kTry;
    const std::string rev = known ? "" : SizeNotice(layout.size) + kTryRe;
    const std::string name = known ? "Variant" + std::to_string(i) : std::string("Relocated");
    const Image original = fixture::Unpatched(layout, 30 + i);
    const Image fax = fixture::Patched(layout, {.fax = true}, 30 + i);
    const Image old = fixture::Patched(layout, {.oldLayout = true}, 30 + i);
    all.push_back({name + "PatchFaxThenRestore",
                   {{"COMM.DRV", original, kFound}},
                   {{"/F /P", "", Forward(fwd, true), 0}, {"-b", "", Reverse('B', rev), 0}},
                   {{"BAUDLIFT.DRV", fax, kFaxVersionTime}, {"COMM.DRV", original, kFound}}});
    all.push_back({name + "RestoreOlderLayout",
                   {{"COMM.DRV", old, kVersionTime}},
                   {{"/o", "", Reverse('O', rev), 0}},
                   {{"BAUDLIFT.DRV", old, kVersionTime}, {"COMM.DRV", original, kFound}}});
    // A patched driver of unknown size has neither rate form left to find.
    const std::string onPatched =
        known ? t::ForwardOnPatched() : fwd + "Can Not Patch Type COMM.DRV\r\n";
    // A known size reaches the state checks and ends with 0; the relocated driver fails in the
    // search and ends with 1. Nothing is written either way, so the stamp given to the file stays.
    all.push_back({name + "PatchOnPatched",
                   {{"COMM.DRV", fax, kVersionTime}},
                   {{"/N", "", t::Banner(true) + Disk() + onPatched, known ? 0 : 1}},
                   {{"COMM.DRV", fax, kVersionTime}}});
  }
  // The key x is echoed after the prompt, so it is part of the expected text. Help comes before
  // any disk check, hence no free-space lines.
  all.push_back(
      {"HelpWithoutArguments", {}, {{"", "x", t::Banner(true) + t::HelpPages("x"), 0}}, {}});
  // /P and /N exclude each other. Enter leaves no visible echo, and the error follows both help
  // pages with exit code 0.
  all.push_back({"HelpForAnInvalidLine",
                 {},
                 {{"/P /N", "\r", t::Banner(true) + t::HelpPages() + t::InvalidParameter(), 0}},
                 {}});
  return all;
}

}  // namespace

const std::vector<Scenario>& All() {
  // Built at the first call rather than at program start, and kept to the end, so references into
  // the table stay valid.
  static const std::vector<Scenario> all = Build();
  return all;
}

std::string WithFreeSpace(const std::string& console, uint64_t freeBytes) {
  std::string text = console;
  const std::string figure = std::to_string(freeBytes);
  // Searching again from the start ends because the digits put in can never form the placeholder.
  // The -1 drops the terminating NUL from the array's size, so 6 characters are replaced.
  for (size_t at = text.find(kFreeSpace); at != std::string::npos; at = text.find(kFreeSpace)) {
    text.replace(at, sizeof(kFreeSpace) - 1, figure);
  }
  return text;
}

}  // namespace scenario
