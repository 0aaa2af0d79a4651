/*
 * Creates the patched or restored driver file, writes DriverImage into it, stamps it and closes
 * it. Both create calls bind and open the shared OutputFile, so one of them has to succeed before
 * WritePatchedFile or WriteRestoredFile uses its handle. A failed seek, write or close ends in
 * CheckOutput, which discards the output before it reports the error.
 */
#include "driverfile/output_file.h"

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/runtime_error.h"
#include "app/texts.h"
#include "driverfile/driver_image.h"
#include "driverfile/file_stamps.h"
#include "platform/platform.h"

namespace driverfile {

BoundFile OutputFile;

namespace {

void CreateOrRefuse(const char* name) {
  if (!CreateOutputFile(&OutputFile, name)) return;
  app::WritePiece(app::text::kDontMake);
  app::WritePiece(name);
  app::WriteLine(app::text::kClose);
  platform::EndProgram(app::kExitCannotWork);
}

// A failed output never stays behind as a driver that looks complete, and a
// file it was to replace keeps its bytes; when the output cannot be removed,
// the last line names it.
void CheckOutput(uint16_t code, app::IoSite site) {
  if (code == 0) return;
  if (DiscardBoundFile(&OutputFile) != 0) {
    app::RunTimeError(code, site, OutputFile.name, app::text::kIsIncomplete);
  }
  app::RunTimeError(code, site);
}

void WriteImage() {
  CheckOutput(platform::SeekFile(OutputFile.handle, 0), app::IoSite::OutputSeek);
  uint16_t moved = 0;
  uint16_t code = platform::WriteFile(OutputFile.handle, DriverImage, DriverSize, &moved);
  // A write can report success yet move fewer bytes, as on a full disk, so a short count becomes
  // an error here.
  if (code == 0 && moved != DriverSize) code = platform::kErrorShortWrite;
  CheckOutput(code, app::IoSite::OutputWrite);
}

void StampAndClose() {
  // Stamping needs the open handle, and it follows the last write because writing would renew the
  // file's time.
  SetFileStamp(&OutputFile, DriverStamp);
  CheckOutput(CloseBoundFile(&OutputFile), app::IoSite::OutputClose);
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
