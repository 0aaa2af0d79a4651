#include "driverfile/driver_loading.h"

#include "base/console.h"
#include "base/exit_codes.h"
#include "base/runtime_error.h"
#include "base/texts.h"
#include "driverfile/driver_image.h"
#include "platform/platform.h"

namespace driverfile {
namespace {

[[noreturn]] void FileNotFound(const char* name) {
  base::WritePiece(base::text::kFileNotFound);
  base::WritePiece(name);
  base::WriteLine(base::text::kClose);
  platform::EndProgram(base::kExitCannotWork);
}

}  // namespace

void CheckDiskSpace() {
  base::WriteLine(base::text::kDiskCheck);
  uint64_t bytes = 0;
  const uint16_t code = platform::GetFreeDiskSpace(&bytes);
  // A drive that fails is told as such, not as a lack of room.
  if (code >= platform::kErrorCriticalBase) base::RunTimeError(code, base::IoSite::FreeSpace);
  if (code != 0 || bytes < static_cast<uint64_t>(MinFreeSpace)) {
    base::WriteLine(base::text::kNotEnoughSpace);
    platform::EndProgram(base::kExitCannotWork);
  }
  base::WritePiece(base::text::kFreeSpaceIs);
  base::WriteDecimal(bytes);
  base::WriteLine(base::text::kFreeSpaceOk);
  base::WriteEmptyLine();
}

uint64_t MeasureFileSize(const char* name) {
  BoundFile file;
  BindFile(&file, name);
  if (OpenBoundFile(&file) != 0) FileNotFound(name);
  uint64_t size = 0;
  base::CheckIo(platform::GetFileLength(file.handle, &size), base::IoSite::MeasureLength);
  base::CheckIo(CloseBoundFile(&file), base::IoSite::MeasureClose);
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
    if (size == static_cast<uint64_t>(KnownSizeTable[k])) {
      VariantIndex = k;
      break;
    }
  }
  if (VariantIndex == SearchedVariant) {
    base::WritePiece(base::text::kFileSize);
    base::WritePiece(DriverName);
    base::WritePiece(base::text::kBlank);
    base::WriteDecimal(size);
    base::WriteLine(base::text::kClose);
    if (size > MaxDriverSize) platform::EndProgram(base::kExitCannotWork);
  }
  DriverSize = static_cast<uint16_t>(size);
  if (!OpenDriverFile(&DriverFile, DriverName)) FileNotFound(DriverName);
}

void LoadDriverImage() {
  // The stamp goes into the patched driver and back onto the restored one:
  // without it the user's date would be lost without a word.
  base::CheckIo(platform::ReadFileStamp(DriverFile.handle, &DriverStamp), base::IoSite::LoadStamp);
  base::CheckIo(platform::SeekFile(DriverFile.handle, 0), base::IoSite::LoadSeek);
  uint16_t moved = 0;
  uint16_t code = platform::ReadFile(DriverFile.handle, DriverImage, DriverSize, &moved);
  if (code == 0 && moved != DriverSize) code = platform::kErrorShortRead;
  base::CheckIo(code, base::IoSite::LoadRead);
  base::CheckIo(CloseBoundFile(&DriverFile), base::IoSite::LoadClose);
  SavedStamp[0] = static_cast<uint8_t>(DriverStamp >> 24);
  SavedStamp[1] = static_cast<uint8_t>(DriverStamp >> 16);
  SavedStamp[2] = static_cast<uint8_t>(DriverStamp >> 8);
  SavedStamp[3] = static_cast<uint8_t>(DriverStamp);
}

}  // namespace driverfile
