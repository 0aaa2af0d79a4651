// Expected console transcripts, written out from the program's own texts so
// that tests compare whole runs byte for byte.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <string>

namespace transcript {

// The first line of the forward and of the reverse site search.
inline const std::string kTry = "Try Patch up ....\r\n";
inline const std::string kTryRe = "Try RePatch up ....\r\n";

// Each text followed by CR LF.
std::string Lines(std::initializer_list<const char*> lines);
std::string Banner(bool machineLines, bool fiveMhz = true);
// Both help pages; `echo` is what the key wait echoed after the prompt.
std::string HelpPages(const std::string& echo = "");
std::string InvalidParameter();
std::string DiskSpace(uint64_t freeBytes);
std::string OriginalVerdict();  // the forward check passing
std::string PatchedVerdict();   // the reverse check passing
std::string ForwardOnPatched();
std::string ForwardOnNeither();
std::string ReverseOnOriginal();
std::string ReverseOnNeither();
std::string Congratulation(bool fax = false, bool fiveMhz = true);
std::string RePatchUpOk();

}  // namespace transcript
