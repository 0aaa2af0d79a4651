// The judge itself, on records made by hand: runs that keep the promise
// must pass, each way of breaking it must be named.
#include "support/judge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using judge::File;
using judge::Record;

// Both images are 40 bytes long, so a size check cannot tell them apart and only the bytes can.
// Cases that need a short file build one of 12, 20 or 0 bytes; 0x33 stands for content that
// neither image has.
const std::vector<uint8_t> kDriver(40, 0x11);
const std::vector<uint8_t> kPatched(40, 0x22);
// The two stamps share their high half, 0x1A6D, and differ only in the low half, so a comparison
// that dropped the low half would take one for the other.
constexpr uint32_t kFoundStamp = 0x1A6D8400;
constexpr uint32_t kPatchedStamp = 0x1A6D0860;

// The lines of a check that passed. Transcripts are built on it because a record whose files
// changed without such lines is a violation of its own and would hide the one a case is after.
const std::string kVerdict = "Your COMM.DRV Original Checking ...\r\nThis is Original ....\r\n";
const std::string kDone = kVerdict + "\r\nCongratulation !!\r\n";
// The three digits must agree with the 31 that Failed and FailedAsFound put in the record; both
// sides of the comparison change together or not at all.
const std::string kRunTimeError = "Runtime error 031 at 0001:0568.\r\n";

// A /P run without faults, as its record holds it.
Record PatchRun() {
  // Each case starts from this complete and consistent record and changes only what it is about.
  // Exit codes, signals and faults keep their defaults of 0 or false, and `after` equals `done`,
  // so whatever is reported comes from the change.
  Record r;
  r.mode = 'P';
  r.before = {{"COMM.DRV", kDriver, kFoundStamp}};
  r.done = {{"COMM.DRV", kPatched, kPatchedStamp}, {"COMM_ORG.DRV", kDriver, kFoundStamp}};
  r.doneTranscript = kDone;
  r.after = r.done;
  r.transcript = kDone;
  return r;
}

// A failure that must end the run with 31.
void Failed(Record* r) {
  // Sets the fault alone: files, transcript and exit code 0 stay those of the complete run. A case
  // that calls only this describes a failure the run got over, until it changes the rest itself.
  r->faults.failed = true;
  r->faults.numbers = {31};
}

// The run as the failure leaves it: the driver as found, the line told.
void FailedAsFound(Record* r) {
  // Copies `before` as it is at this moment. A case that adds a file to `before` afterwards has to
  // set `after` as well, or the record says that the run lost that file.
  Failed(r);
  r->after = r->before;
  r->transcript = kVerdict + kRunTimeError;
  r->exitCode = 31;
}

// `change` edits a fresh PatchRun record in place. `violation` is looked for in the first
// violation only, so a case must not break an earlier rule of the judge by accident.
struct Case {
  const char* name;
  std::function<void(Record*)> change;
  const char* violation;  // a part of the first violation; nullptr when none
};

// Many cases come in pairs that differ in one field or one line, the one passing and the other
// not. Changing one of a pair usually means looking at its neighbour.
const Case kCases[] = {
    {"the run without faults", [](Record*) {}, nullptr},
    {"a failure told, nothing changed", FailedAsFound, nullptr},
    {"a refusal with no file changed",
     [](Record* r) {
       // The numbers allow only 31, yet exit 1 passes: a refusal is an accepted end for a failed
       // call whatever DOS number it had.
       Failed(r);
       r->after = r->before;
       r->transcript = kVerdict + "ERROR:  Don't Make (BAUDLIFT.DRV)\r\n";
       r->exitCode = 1;
     },
     nullptr},
    {"a refusal the run without faults gives too",
     [](Record* r) {
       // No fault is set here. Exit 1 is explained by the run without faults ending the same way,
       // with the same line.
       r->done = r->before;
       r->after = r->before;
       r->doneTranscript = r->transcript = "Try Patch up ....\r\nNo Patch eria COMM.DRV\r\n";
       r->doneExit = r->exitCode = 1;
     },
     nullptr},
    {"a refusal that changed a file",
     [](Record* r) {
       Failed(r);
       // The driver is intact and the new file is whole, which leaves the refusal itself as the
       // only thing wrong.
       r->after = {{"COMM.DRV", kDriver, kFoundStamp}, {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       r->transcript = kVerdict + "Can Not Patch Type COMM.DRV\r\n";
       r->exitCode = 1;
     },
     "a refusal with the files changed"},
    {"exit 1 after a line that is no refusal",
     [](Record* r) {
       Failed(r);
       r->after = r->before;
       // Begins with the same "ERROR:  " as real refusals, so a judge that looked at the prefix
       // alone would let it pass.
       r->transcript = kVerdict + "ERROR:  something else\r\n";
       r->exitCode = 1;
     },
     "exit 1 without a refusal"},
    {"the driver lost",
     [](Record* r) {
       FailedAsFound(r);
       // The backup name is there but holds the patched bytes, so the driver as found survives
       // under no name.
       r->after = {{"COMM_ORG.DRV", kPatched, kPatchedStamp}};
     },
     "COMM.DRV lost or changed"},
    {"the driver changed in place",
     [](Record* r) {
       FailedAsFound(r);
       r->after = {{"COMM.DRV", kPatched, kPatchedStamp}};
     },
     "COMM.DRV lost or changed"},
    {"the driver under the name the last line gives",
     [](Record* r) {
       Failed(r);
       // The state after the first of two renames: the driver already has its backup name and the
       // output has not yet become COMM.DRV. It passes because the last line tells the user where
       // the driver is; the error line is then the one before it.
       r->after = {{"COMM_ORG.DRV", kDriver, kFoundStamp},
                   {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       r->transcript = kVerdict + kRunTimeError + "COMM.DRV is now COMM_ORG.DRV\r\n";
       r->exitCode = 31;
     },
     nullptr},
    {"the driver under another name, not told",
     [](Record* r) {
       Failed(r);
       r->after = {{"COMM_ORG.DRV", kDriver, kFoundStamp},
                   {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       // The same files as in the case above with the note line missing, which turns an allowed
       // state into a lost driver.
       r->transcript = kVerdict + kRunTimeError;
       r->exitCode = 31;
     },
     "COMM.DRV lost or changed"},
    {"an empty output with exit 0",
     [](Record* r) {
       r->mode = 'N';
       r->done = {{"COMM.DRV", kDriver, kFoundStamp}, {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       r->after = {{"COMM.DRV", kDriver, kFoundStamp}, {"BAUDLIFT.DRV", {}, kPatchedStamp}};
     },
     "BAUDLIFT.DRV is not the driver's size"},
    {"an output of the right size but wrong bytes, not told",
     [](Record* r) {
       // With 40 bytes the file passes the size check, so only comparing contents can show that it
       // is not the run's output.
       FailedAsFound(r);
       r->after.push_back({"BAUDLIFT.DRV", std::vector<uint8_t>(40, 0x33), kPatchedStamp});
       r->exitCode = 31;
     },
     "BAUDLIFT.DRV is left incomplete without a word"},
    {"an incomplete output the last line names",
     [](Record* r) {
       FailedAsFound(r);
       // 12 of 40 bytes are there, which is acceptable only because the last line names the file
       // as incomplete.
       r->after.push_back({"BAUDLIFT.DRV", std::vector<uint8_t>(12, 0x22), kPatchedStamp});
       r->transcript = kVerdict + kRunTimeError + "BAUDLIFT.DRV is incomplete\r\n";
     },
     nullptr},
    {"a whole output in place called incomplete",
     [](Record* r) {
       FailedAsFound(r);
       r->done = {{"COMM.DRV", kDriver, kFoundStamp}, {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       // With removalsKnown set and removalFailed left false, the runner vouches that no removal
       // failed. A whole output still in place therefore has no reason to be called incomplete.
       r->faults.removalsKnown = true;
       r->after = r->done;
       r->transcript = kVerdict + kRunTimeError + "BAUDLIFT.DRV is incomplete\r\n";
     },
     "BAUDLIFT.DRV called incomplete, though it is the run's whole output"},
    {"a whole output that could not be removed called incomplete",
     [](Record* r) {
       FailedAsFound(r);
       // The only difference from the case before: a failed removal explains why the file stayed,
       // so the warning about it is accepted.
       r->faults.removalFailed = true;
       r->faults.removalsKnown = true;
       r->done = {{"COMM.DRV", kDriver, kFoundStamp}, {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       r->after = r->done;
       r->transcript = kVerdict + kRunTimeError + "BAUDLIFT.DRV is incomplete\r\n";
     },
     nullptr},
    {"an output's stamp not set, unreported",
     [](Record* r) {
       // `numbers` stays empty, which allows any code, and the run ends with 0, since the program
       // does not report a stamp it could not set.
       r->faults.failed = true;
       r->faults.stampFailed = true;
       r->after[0].stamp = kFoundStamp;
     },
     nullptr},
    {"an output's stamp wrong with no stamp failing",
     [](Record* r) {
       // The same wrong stamp without stampFailed. The bytes are right, so this pins that a stamp
       // alone can make an output count as incomplete.
       Failed(r);
       r->after[0].stamp = kFoundStamp;
     },
     "COMM.DRV is left incomplete without a word"},
    {"a file of a name the program never writes",
     [](Record* r) {
       r->after.push_back({"BAUDLIFT.$$$", kPatched, kPatchedStamp});
     },
     "a name the program never writes"},
    // A /B run over the backup a /P left: the output is written over it.
    {"a backup replaced by the run's complete output",
     [](Record* r) {
       r->mode = 'R';
       // The old backup differs from the new one in both bytes and stamp (1), so passing shows
       // that a file from before may go when the run's complete output takes its place.
       r->before = {{"COMM.DRV", kPatched, kPatchedStamp}, {"COMM_ORG.DRV", kPatched, 1}};
       r->done = {{"COMM.DRV", kPatched, kPatchedStamp}, {"COMM_ORG.DRV", kDriver, kFoundStamp}};
       r->after = r->done;
       r->doneTranscript = r->transcript = "This is alrady Patch up  COMM.DRV ....\r\n";
     },
     nullptr},
    {"a backup emptied by a failed run",
     [](Record* r) {
       FailedAsFound(r);
       r->mode = 'B';
       r->before.push_back({"COMM_ORG.DRV", kDriver, kFoundStamp});
       r->after = {{"COMM.DRV", kDriver, kFoundStamp}, {"COMM_ORG.DRV", {}, kFoundStamp}};
       // removalFailed excuses an empty file that the run made itself. It must not excuse one that
       // had 40 bytes before the run.
       r->faults.removalFailed = true;
     },
     "COMM_ORG.DRV changed, though it was there before the run"},
    {"a backup removed by a failed run",
     [](Record* r) {
       FailedAsFound(r);
       r->mode = 'B';
       r->before.push_back({"COMM_ORG.DRV", kDriver, kFoundStamp});
       r->after = {{"COMM.DRV", kDriver, kFoundStamp}};
     },
     "COMM_ORG.DRV lost, though it was there before the run"},
    {"a partial output left under its side name, not told",
     [](Record* r) {
       FailedAsFound(r);
       // The error line is there but does not mention the 12 bytes left behind under the side
       // name.
       r->after.push_back({"COMM_ORG.$00", std::vector<uint8_t>(12, 0x22), kPatchedStamp});
     },
     "an output's side name, not whole"},
    {"two files of one name",
     [](Record* r) {
       // Differs from the COMM_ORG.DRV already in `after` by letter case only, which DOS names
       // ignore. Bytes and stamp are equal, so the doubled name is the only fault.
       r->after.push_back({"comm_org.drv", kDriver, kFoundStamp});
     },
     "two files named"},
    {"a file written without a passing check",
     [](Record* r) {
       // Both transcripts lose the verdict, so comparing the two finds nothing; the missing check
       // has to be noticed by itself.
       r->transcript = "Congratulation !!\r\n";
       r->doneTranscript = r->transcript;
     },
     "without a passing check"},
    {"an exit code no fault gave",
     [](Record* r) {
       // Files, line and code agree with each other, but no fault is set that could have caused
       // them.
       r->after = r->before;
       r->transcript = kVerdict + kRunTimeError;
       r->exitCode = 31;
     },
     "with no fault"},
    {"an exit code other than the failure's",
     [](Record* r) {
       FailedAsFound(r);
       // Replaces the 31 that FailedAsFound put there. Transcript and exit code still say 31,
       // which this failure cannot give.
       r->faults.numbers = {29};
     },
     "not 29"},
    {"a failure without its line",
     [](Record* r) {
       FailedAsFound(r);
       r->transcript = kVerdict;
     },
     "without its run-time error line"},
    {"a failure's line after the cut line of a console write that failed",
     [](Record* r) {
       FailedAsFound(r);
       r->faults.consoleFailed = true;
       // The cut line has no line end, so the error text follows in the middle of a line: "Your
       // COMM.DRV OrigRuntime error 031 ...".
       r->transcript = "Your COMM.DRV Orig" + kRunTimeError;
     },
     nullptr},
    {"no line where the console is lost",
     [](Record* r) {
       FailedAsFound(r);
       r->faults.consoleLost = true;
       r->transcript = "Your COMM.DRV Orig";
     },
     nullptr},
    {"exit 0 though the rename was not done",
     [](Record* r) {
       Failed(r);
       // The output is complete but still under its working name, while exit 0 and the full
       // transcript claim that the run finished.
       r->after = {{"COMM.DRV", kDriver, kFoundStamp}, {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
     },
     "exit 0, the files otherwise"},
    {"exit 0 with a taken name told",
     [](Record* r) {
       Failed(r);
       r->after = {{"COMM.DRV", kDriver, kFoundStamp}, {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       // The same files as above pass once the last line says that the backup name was taken.
       r->transcript = kVerdict + "Already  exist COMM_ORG.DRV !!\r\n";
     },
     nullptr},
    {"exit 0 told otherwise than without the fault",
     [](Record* r) {
       Failed(r);
       r->transcript = kVerdict;
     },
     "exit 0, told otherwise"},
    {"exit 0 with another free-space figure",
     [](Record* r) {
       Failed(r);
       // The figures 1000 and 2048 are cut out before the transcripts are compared; everything
       // else in them must still match.
       r->doneTranscript = "Disk Free Space is 1000 bytes Ok !!\r\n" + kDone;
       r->transcript = "Disk Free Space is 2048 bytes Ok !!\r\n" + kDone;
     },
     nullptr},
    {"255 without a break",
     [](Record* r) {
       r->after = r->before;
       r->transcript = kVerdict;
       r->exitCode = 255;
     },
     "255 without a break"},
    {"a break that was lost", [](Record* r) { r->faults.breakCame = true; }, "the break was lost"},
    {"a held break, the files completed",
     [](Record* r) {
       r->faults.breakCame = true;
       // From the hold on, a break waits until the files are finished, so exit 255 goes together
       // with the complete result. The next case changes only the stage, and there the same files
       // are a violation.
       r->faults.stage = judge::Stage::kFromHold;
       r->exitCode = 255;
     },
     nullptr},
    {"a break before the hold, the files changed",
     [](Record* r) {
       r->faults.breakCame = true;
       r->faults.stage = judge::Stage::kBeforeHold;
       r->exitCode = 255;
     },
     "files changed by a break before the held stretch"},
    {"a termination, ended by it with the files as found",
     [](Record* r) {
       // The first field is the signal that was delivered, the later r->signal the one that ended
       // the run. Both have to be set for the end to be explained.
       r->faults.signal = 15;
       r->after = r->before;
       r->transcript = kVerdict;
       r->signal = 15;
     },
     nullptr},
    {"a termination the run outlived", [](Record* r) { r->faults.signal = 15; },
     "exit 0 after signal 15"},
    {"an end by a signal nobody sent",
     [](Record* r) {
       r->after = r->before;
       r->signal = 9;
     },
     "ended by signal 9 with no signal delivered"},
    {"the help's cursor left hidden",
     [](Record* r) {
       r->mode = 0;
       r->done = r->after = r->before;
       // The sequence ending in "5h" hides the cursor and the one ending in "5l" shows it again.
       // Both transcripts lack the second, so comparing them would not reveal it.
       r->doneTranscript = r->transcript = "\x1b[>5h * Presse Any Key to More Help *";
     },
     "the cursor is left hidden"},
    {"the help's cursor hidden where the console failed",
     [](Record* r) {
       r->mode = 0;
       Failed(r);
       r->faults.consoleFailed = true;
       r->done = r->after = r->before;
       r->doneTranscript = "\x1b[>5h * Presse Any Key to More Help *\r\x1b[2K\x1b[>5l";
       // Here the run without faults does restore the cursor, and the failed console write
       // explains why this one does not.
       r->transcript = "\x1b[>5h * Presse Any Key to More Help *" + kRunTimeError;
       r->exitCode = 31;
     },
     nullptr},
    {"a power cut between the renames",
     [](Record* r) {
       r->faults.powerCut = true;
       // The same files as in the rename cases above, allowed without any note because a stopped
       // machine can print nothing.
       r->after = {{"COMM_ORG.DRV", kDriver, kFoundStamp},
                   {"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       r->transcript = "";
     },
     nullptr},
    {"a power cut leaving an empty output",
     [](Record* r) {
       r->faults.powerCut = true;
       r->after = {{"COMM.DRV", kDriver, kFoundStamp}, {"BAUDLIFT.DRV", {}, 0}};
       r->transcript = "";
     },
     nullptr},
    {"a power cut leaving half an output",
     [](Record* r) {
       r->faults.powerCut = true;
       // 20 of 40 bytes: a power cut excuses an empty file, but not a partly filled one.
       r->after = {{"COMM.DRV", kDriver, kFoundStamp},
                   {"BAUDLIFT.DRV", std::vector<uint8_t>(20, 0x22), 0}};
       r->transcript = "";
     },
     "BAUDLIFT.DRV is not the driver's size"},
    {"a power cut that lost the driver",
     [](Record* r) {
       r->faults.powerCut = true;
       r->after = {{"BAUDLIFT.DRV", kPatched, kPatchedStamp}};
       r->transcript = "";
     },
     "COMM.DRV lost or changed"},
};

TEST(Judge, TellsEveryBrokenPromiseAndPassesTheKeptOnes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so no change carries over into the next.
    Record record = PatchRun();
    c.change(&record);
    const std::vector<std::string> found = judge::Violations(record);
    if (c.violation == nullptr) {
      EXPECT_TRUE(found.empty()) << found.front();
    } else {
      // Must be ASSERT, not EXPECT: front() on an empty vector is undefined. It also leaves the
      // test at once, so the cases after a failing one here are not run.
      ASSERT_FALSE(found.empty());
      EXPECT_NE(found.front().find(c.violation), std::string::npos) << found.front();
    }
  }
}

// The one way a refusal is recognised: by the program's own refusal texts.
TEST(Judge, RecognisesTheProgramsRefusals) {
  // The lines come without their line end. The false rows include the bare prefix "ERROR:  " and
  // texts that end a run in other ways, so matching too loosely fails as well.
  const struct {
    const char* line;
    bool refusal;
  } kLines[] = {
      {"ERROR:  File not found (COMM.DRV)", true}, {"ERROR:  File Size (COMM.DRV 20001)", true},
      {"ERROR:  Don't Make (BAUDLIFT.DRV)", true}, {"Error :Not Enough Disk Space !!", true},
      {"Can Not Patch Type COMM.DRV", true},       {"No Patch eria COMM.DRV", true},
      {"Can Not RePatch Type COMM.DRV", true},     {"ERROR:  ", false},
      {"Sorry not for patch up ....", false},      {"Runtime error 031 at 0001:0568.", false},
  };
  for (const auto& row : kLines) EXPECT_EQ(judge::RefusalLine(row.line), row.refusal) << row.line;
}

}  // namespace
