/*
 * Composes the console text that tests expect, piece by piece, for a caller to join in the order
 * the program prints it. Line ends are CR LF, and misspellings and odd spacing are part of the
 * text, since comparison is byte for byte. The state checks are built from shared headings and
 * verdicts, so a check that falls through to the other one reuses the same wording.
 */
#include "support/transcripts.h"

namespace transcript {

// An empty string in the list gives a blank line, which is how the verdicts below end.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

std::string Banner(bool machineLines, bool fiveMhz) {
  std::string text =
      "PC-98xx MS-Windows 3.x COMM.DRV Patch Up Program BAUDLIFT.EXE Ver 1.11     \r\n"
      "BAUDLIFT: lifts the COMM.DRV serial rate limit to 38400bps, and undoes it\r\n";
  // Without the machine lines `fiveMhz` has no effect.
  if (machineLines) {
    text += Lines({
        "You can 9600(3.0) or 19200(3.1) -> 38400bps COM:x Baud Rate Up",
        "PC-9801 (5MHz x ?) Serise Machine & PC-9821(All Type)is All Ok !!",
        "But PC-9801(8MHz x ?) Serise Machine is",
        "\t\t\tBaud Rate exchange 19200bps uppers",
        "\t(set 19200bps > 20800bps) (set 38400bps > 41600bps)",
    });
    text += std::string("\t\t** This Machine is ") + (fiveMhz ? "5MHz" : "8MHz") + " x ? Serise **";
  }
  // Ends the machine line, which has no line end of its own; without the machine lines the same CR
  // LF makes a blank line after the titles.
  return text + "\r\n";
}

// The echo stands directly after the prompt's last asterisk, before the CR and the erase-line
// sequence that clear the prompt for the second page.
std::string HelpPages(const std::string& echo) {
  return Lines({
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
         }) +
         "\x1b[>5h * Presse Any Key to More Help *" + echo + "\r\x1b[2K\x1b[>5l" +
         Lines({
             " Sub Option",
             "\t/C  <--- Compulsive Patch or RePatch",
             "\t/F  <--- ExChange 2400bps -> 19200bps ('/P' or '/N' plus Option)",
             "\t\t (FAX MODEM Responce up use)",
         });
}

// The leading CR LF sets a blank line between the help, which already ended its line, and the
// error.
std::string InvalidParameter() { return "\r\nError :Invalid Parameter !!\r\n"; }

std::string DiskSpace(uint64_t freeBytes) {
  return "Disk Free Space Check ....\r\nDisk Free Space is " + std::to_string(freeBytes) +
         " bytes Ok !!\r\n\r\n";
}

namespace {

constexpr char kOriginalCheck[] = "Your COMM.DRV Original Checking ...";
constexpr char kPatchUpCheck[] = "Your COMM.DRV Patch Up Checking ...";

std::string NotSupported(const char* sorry) {
  return Lines({sorry, "This comm.drv version is not support", ""});
}

}  // namespace

std::string OriginalVerdict() { return Lines({kOriginalCheck, "This is Original ....", ""}); }

std::string PatchedVerdict() {
  return Lines({kPatchUpCheck, "This is alrady Patch up  COMM.DRV ....", ""});
}

// A check that fails goes on to the other one.
std::string ForwardOnPatched() { return Lines({kOriginalCheck}) + PatchedVerdict(); }

// A failed check leaves just its heading, with no verdict or blank line, before the other check's
// full text.
std::string ReverseOnOriginal() { return Lines({kPatchUpCheck}) + OriginalVerdict(); }

// Both headings come first, then the refusals in the opposite order: the check tried last, for a
// patched driver, reports first.
std::string ForwardOnNeither() {
  return Lines({kOriginalCheck, kPatchUpCheck}) + NotSupported("Sorry not for repatch up ....") +
         NotSupported("Sorry not for patch up ....");
}

// Mirror image of the forward case: headings and refusals both change places.
std::string ReverseOnNeither() {
  return Lines({kPatchUpCheck, kOriginalCheck}) + NotSupported("Sorry not for patch up ....") +
         NotSupported("Sorry not for repatch up ....");
}

// The /F line comes before the closing text, which depends on the machine: one line for 5MHz, five
// for 8MHz.
std::string Congratulation(bool fax, bool fiveMhz) {
  std::string text = "Congratulation !!\r\n";
  if (fax) text += "/F Option : Exchange Set 2400bps -> 19200bps\r\n";
  if (fiveMhz) return text + "Let's Enjoy Hi-speed Communication !!\r\n";
  return text + Lines({"Sorry ....", "But This Machine Is (8MHz x ?) Serise",
                       "This Machine is not for use 19200bps or 38400bps",
                       "But Use for 20800bps or 41600bps",
                       "\t(set 19200bps > 20800bps) (set 38400bps > 41600bps)"});
}

std::string RePatchUpOk() { return "RePatch Up Ok !!\r\n"; }

}  // namespace transcript
