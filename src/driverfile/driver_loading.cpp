/*
 * Checks the free space, identifies COMM.DRV by its size and reads it into memory. The order is
 * fixed: IdentifyDriver sets DriverSize and leaves DriverFile open, and LoadDriverImage reads that
 * many bytes from it and closes it. Conditions the user can understand end with their own message
 * and exit code 1, while other I/O failures go through the run-time error.
 */
#include "driverfile/driver_loading.h"

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/runtime_error.h"
#include "app/texts.h"
#include "driverfile/driver_image.h"
#include "platform/platform.h"

namespace driverfile {
namespace {

[[noreturn]] void FileNotFound(const char* name) {
  app::WritePiece(app::text::kFileNotFound);
  app::WritePiece(name);
  app::WriteLine(app::text::kClose);
  platform::EndProgram(app::kExitCannotWork);
}

}  // namespace

void CheckDiskSpace() {
  app::WriteLine(app::text::kDiskCheck);
  uint64_t bytes = 0;
  const uint16_t code = platform::GetFreeDiskSpace(&bytes);
  // A drive that fails is told as such, not as a lack of room.
  if (code >= platform::kErrorCriticalBase) app::RunTimeError(code, app::IoSite::FreeSpace);
  // A lesser failure to get the figure counts as too little space, since bytes cannot be relied on
  // then.
  if (code != 0 || bytes < static_cast<uint64_t>(MinFreeSpace)) {
    app::WriteLine(app::text::kNotEnoughSpace);
    platform::EndProgram(app::kExitCannotWork);
  }
  app::WritePiece(app::text::kFreeSpaceIs);
  app::WriteDecimal(bytes);
  app::WriteLine(app::text::kFreeSpaceOk);
  app::WriteEmptyLine();
}

uint64_t MeasureFileSize(const char* name) {
  BoundFile file;
  BindFile(&file, name);
  // Every failure to open is told as a missing file, whatever the code.
  if (OpenBoundFile(&file) != 0) FileNotFound(name);
  uint64_t size = 0;
  app::CheckIo(platform::GetFileLength(file.handle, &size), app::IoSite::MeasureLength);
  app::CheckIo(CloseBoundFile(&file), app::IoSite::MeasureClose);
  return size;
}

bool OpenDriverFile(BoundFile* file, const char* name) {
  BindFile(file, name);
  return OpenBoundFile(file) == 0;
}

void IdentifyDriver() {
  VariantIndex = SearchedVariant;
  const uint64_t size = MeasureFileSize(DriverName);
  for (uint8_t k = 0; k < kKnownVariants; ++k) {
    // A size match gives the table index: 8736 bytes selects variant 1.
    if (size == static_cast<uint64_t>(KnownSizeTable[k])) {
      VariantIndex = k;
      break;
    }
  }
  // An unknown size is only reported here; the run goes on with SearchedVariant, so the patch
  // sites are searched for. Only a file too large for the image stops it.
  if (VariantIndex == SearchedVariant) {
    app::WritePiece(app::text::kFileSize);
    app::WritePiece(DriverName);
    app::WritePiece(app::text::kBlank);
    app::WriteDecimal(size);
    app::WriteLine(app::text::kClose);
    if (size > MaxDriverSize) platform::EndProgram(app::kExitCannotWork);
  }
  // The cast loses nothing: the known sizes and the limit of 20000 all fit in 16 bits.
  DriverSize = static_cast<uint16_t>(size);
  if (!OpenDriverFile(&DriverFile, DriverName)) FileNotFound(DriverName);
}

void LoadDriverImage() {
  // The stamp goes into the patched driver and back onto the restored one:
  // without it the user's date would be lost without a word.
  app::CheckIo(platform::ReadFileStamp(DriverFile.handle, &DriverStamp), app::IoSite::LoadStamp);
  app::CheckIo(platform::SeekFile(DriverFile.handle, 0), app::IoSite::LoadSeek);
  uint16_t moved = 0;
  uint16_t code = platform::ReadFile(DriverFile.handle, DriverImage, DriverSize, &moved);
  // A read can succeed and still deliver fewer bytes; without this test the end of the image would
  // not come from the file.
  if (code == 0 && moved != DriverSize) code = platform::kErrorShortRead;
  app::CheckIo(code, app::IoSite::LoadRead);
  app::CheckIo(CloseBoundFile(&DriverFile), app::IoSite::LoadClose);
  // Stored high byte first, whatever the processor's byte order: 0x1A2B3C4D becomes 1A, 2B, 3C,
  // 4D.
  SavedStamp[0] = static_cast<uint8_t>(DriverStamp >> 24);
  SavedStamp[1] = static_cast<uint8_t>(DriverStamp >> 16);
  SavedStamp[2] = static_cast<uint8_t>(DriverStamp >> 8);
  SavedStamp[3] = static_cast<uint8_t>(DriverStamp);
}

}  // namespace driverfile
