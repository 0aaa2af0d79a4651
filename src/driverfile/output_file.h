// Writing the patched or restored image to its output file.
#pragma once

#include "driverfile/bound_file.h"

namespace driverfile {

constexpr char PatchedName[] = "BAUDLIFT.DRV";
constexpr char OriginalName[] = "COMM_ORG.DRV";

extern BoundFile OutputFile;

void InitOutputFile();
// True when the create failed.
bool CreateOutputFile(BoundFile* file, const char* name);
void CreatePatchedFile();
void CreateOriginalFile();
// `version` is the program's "major.minor", `fax` the /F variant: both set
// the patched file's time of day.
void WritePatchedFile(const char* version, bool fax);
void WriteRestoredFile();

}  // namespace driverfile
