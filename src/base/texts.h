// The texts the core writes to the console, exactly as the user sees them,
// but the run-time error line, which runtime_error.cpp builds with its
// number, and the line end of console.cpp. The DOS start-up's CPU and
// version refusals are in dos_startup.S, the host options' texts in
// src/platform/host_options.cpp.
// "\t" is a tab, "\x1b" the escape character.
#pragma once

namespace base::text {

// Banner.
constexpr char kTitle[] = "PC-98xx MS-Windows 3.x COMM.DRV Patch Up Program ";
constexpr char kProgramVersion[] = "BAUDLIFT.EXE Ver ";
constexpr char kCreditsFirst[] = "BAUDLIFT: lifts the COMM.DRV serial rate limit";
constexpr char kCreditsSecond[] = " to 38400bps, and undoes it";
constexpr char kMachineCanRaise[] =
    "You can 9600(3.0) or 19200(3.1) -> 38400bps COM:x Baud Rate Up";
constexpr char kMachineFiveMhzFirst[] = "PC-9801 (5MHz x ?) Serise Machine ";
constexpr char kMachineFiveMhzSecond[] = "& PC-9821(All Type)is All Ok !!";
constexpr char kMachineEightMhz[] = "But PC-9801(8MHz x ?) Serise Machine is";
constexpr char kMachineExchange[] = "\t\t\tBaud Rate exchange 19200bps uppers";
constexpr char kMachineSettings[] = "\t(set 19200bps > 20800bps) (set 38400bps > 41600bps)";
constexpr char kThisMachineIs[] = "\t\t** This Machine is ";
constexpr char kFiveMhz[] = "5MHz";
constexpr char kEightMhz[] = "8MHz";
constexpr char kSeriesEnd[] = " x ? Serise **";

// Help pages.
constexpr const char* kHelpPageOne[] = {
    "> BAUDLIFT.EXE /{P|N|B|R|O|?} [/C] [/F]",
    "\t/P  <--- Make for Patch up COMM.DRV",
    "\t\t Original COMM.DRV is Rename 'COMM_ORG.DRV'",
    "\t/N  <--- Make for Patch up BAUDLIFT.DRV",
    "\t\t Original COMM.DRV is no Rename",
    "\t/B  <--- RePatch up for COMM.DRV",
    "\t\t Patch up COMM.DRV is Rename 'BAUDLIFT.DRV'",
    "\t/R  <--- Make for Original to Patch up COMM.DRV",
    "\t\t Original COMM.DRV name is 'COMM_ORG.DRV'",
    "\t\t Patch up COMM.DRV is no Rename",
    "\t/O  <--- RePatch up for COMM.DRV",
    "\t\t '/B' Old version (~ 1.08) RePache up",
    "\t/?  <--- Help Message",
};
constexpr char kMorePrompt[] = "\x1b[>5h * Presse Any Key to More Help *";
constexpr char kErasePrompt[] = "\r\x1b[2K\x1b[>5l";
constexpr char kShowCursor[] = "\x1b[>5l";
constexpr char kSubOption[] = " Sub Option";
constexpr char kCompulsive[] = "\t/C  <--- Compulsive Patch or RePatch";
constexpr char kFaxFirst[] = "\t/F  <--- ExChange 2400bps -> 19200bps";
constexpr char kFaxSecond[] = " ('/P' or '/N' plus Option)";
constexpr char kFaxUse[] = "\t\t (FAX MODEM Responce up use)";
constexpr char kInvalidParameter[] = "Error :Invalid Parameter !!";

// Final report.
constexpr char kRePatchUpOk[] = "RePatch Up Ok !!";
constexpr char kCongratulation[] = "Congratulation !!";
constexpr char kFaxReport[] = "/F Option : Exchange Set 2400bps -> 19200bps";
constexpr char kEnjoy[] = "Let's Enjoy Hi-speed Communication !!";
constexpr const char* kEightMhzReport[] = {
    "Sorry ....",
    "But This Machine Is (8MHz x ?) Serise",
    "This Machine is not for use 19200bps or 38400bps",
    "But Use for 20800bps or 41600bps",
    "\t(set 19200bps > 20800bps) (set 38400bps > 41600bps)",
};

// Driver loading.
constexpr char kDiskCheck[] = "Disk Free Space Check ....";
constexpr char kNotEnoughSpace[] = "Error :Not Enough Disk Space !!";
constexpr char kFreeSpaceIs[] = "Disk Free Space is ";
constexpr char kFreeSpaceOk[] = " bytes Ok !!";
constexpr char kFileNotFound[] = "ERROR:  File not found (";
constexpr char kFileSize[] = "ERROR:  File Size (";
constexpr char kClose[] = ")";
constexpr char kBlank[] = " ";

// Output and renames.
constexpr char kDontMake[] = "ERROR:  Don't Make (";
constexpr char kOriginalExists[] = "Already  exist COMM_ORG.DRV !!";
constexpr char kPatchedExists[] = "Already exist BAUDLIFT.DRV !!";
// After a run-time error that left the files other than a run would: where
// the driver is, or which file is incomplete.
constexpr char kDriverIsNow[] = "COMM.DRV is now ";
constexpr char kIsIncomplete[] = " is incomplete";

// State checks.
constexpr char kOriginalChecking[] = "Your COMM.DRV Original Checking ...";
constexpr char kThisIsOriginal[] = "This is Original ....";
constexpr char kSorryNotForPatchUp[] = "Sorry not for patch up ....";
constexpr char kPatchUpChecking[] = "Your COMM.DRV Patch Up Checking ...";
constexpr char kAlreadyPatched[] = "This is alrady Patch up  COMM.DRV ....";
constexpr char kSorryNotForRepatchUp[] = "Sorry not for repatch up ....";
constexpr char kNotSupport[] = "This comm.drv version is not support";

// Site searches.
constexpr char kTryPatchUp[] = "Try Patch up ....";
constexpr char kCompressed[] = "This COMM.DRV is Compression Type !!";
constexpr char kUseExpand[] = "Prease Using EXPAND.EXE";
constexpr char kExpandExample[] = "ex. > EXPAND c:\\comm.drv a:\\windows\\system\\comm.drv";
constexpr char kCanNotPatch[] = "Can Not Patch Type COMM.DRV";
constexpr char kNoPatchArea[] = "No Patch eria COMM.DRV";
constexpr char kTryRePatchUp[] = "Try RePatch up ....";
constexpr char kCanNotRePatch[] = "Can Not RePatch Type COMM.DRV";

}  // namespace base::text
