#include "driverfile/output_file.h"

#include "base/console.h"
#include "base/exit_codes.h"
#include "base/runtime_error.h"
#include "base/texts.h"
#include "driverfile/driver_image.h"
#include "driverfile/file_stamps.h"
#include "platform/platform.h"

namespace driverfile {

BoundFile OutputFile;

namespace {

void CreateOrRefuse(const char* name) {
  if (!CreateOutputFile(&OutputFile, name)) return;
  base::WritePiece(base::text::kDontMake);
  base::WritePiece(name);
  base::WriteLine(base::text::kClose);
  platform::EndProgram(base::kExitCannotWork);
}

// A failed output never stays behind as a driver that looks complete, and a
// file it was to replace keeps its bytes; when the output cannot be removed,
// the last line names it.
void CheckOutput(uint16_t code, base::IoSite site) {
  if (code == 0) return;
  if (DiscardBoundFile(&OutputFile) != 0) {
    base::RunTimeError(code, site, OutputFile.name, base::text::kIsIncomplete);
  }
  base::RunTimeError(code, site);
}

void WriteImage() {
  CheckOutput(platform::SeekFile(OutputFile.handle, 0), base::IoSite::OutputSeek);
  uint16_t moved = 0;
  uint16_t code = platform::WriteFile(OutputFile.handle, DriverImage, DriverSize, &moved);
  if (code == 0 && moved != DriverSize) code = platform::kErrorShortWrite;
  CheckOutput(code, base::IoSite::OutputWrite);
}

void StampAndClose() {
  SetFileStamp(&OutputFile, DriverStamp);
  CheckOutput(CloseBoundFile(&OutputFile), base::IoSite::OutputClose);
}

}  // namespace

void InitOutputFile() { BindFile(&OutputFile, PatchedName); }

bool CreateOutputFile(BoundFile* file, const char* name) {
  BindFile(file, name);
  return CreateBoundFile(file) != 0;
}

void CreatePatchedFile() { CreateOrRefuse(PatchedName); }

void CreateOriginalFile() { CreateOrRefuse(OriginalName); }

void WritePatchedFile(const char* version, bool fax) {
  WriteImage();
  // The date of the old DriverStamp is kept; its time gives way to the version.
  DriverStamp = PatchedStamp(DriverStamp, version, fax);
  StampAndClose();
}

void WriteRestoredFile() {
  WriteImage();
  DriverStamp =
      NoStampStored ? PackStamp(DateWord(DriverStamp), kNoStampTime) : StampFromBytes(SavedStamp);
  StampAndClose();
}

}  // namespace driverfile
