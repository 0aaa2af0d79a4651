/*
 * Keeps a file's name, handle and open flag in step, so that later calls need only the BoundFile.
 * The flag is set only when an open or create succeeds.
 */
#include "driverfile/bound_file.h"

namespace driverfile {

void BindFile(BoundFile* file, const char* name) {
  // Longer names are cut at 128 characters, which leaves room for the final zero.
  uint8_t i = 0;
  for (; i < kMaxFileName && name[i] != 0; ++i) file->name[i] = name[i];
  file->name[i] = 0;
  file->handle = 0;
  file->open = false;
}

uint16_t OpenBoundFile(BoundFile* file) {
  const uint16_t code = platform::OpenExistingFile(file->name, &file->handle);
  file->open = code == 0;
  return code;
}

uint16_t CreateBoundFile(BoundFile* file) {
  const uint16_t code = platform::CreateFile(file->name, &file->handle);
  file->open = code == 0;
  return code;
}

uint16_t CloseBoundFile(BoundFile* file) {
  if (!file->open) return platform::kErrorFileNotOpen;
  // Cleared before the platform call, so even after a failed close a second one returns
  // kErrorFileNotOpen.
  file->open = false;
  return platform::CloseFile(file->handle);
}

uint16_t DiscardBoundFile(BoundFile* file) {
  file->open = false;
  return platform::DiscardFile(file->handle);
}

uint16_t RenameBoundFile(BoundFile* file, const char* newName) {
  const uint16_t code = platform::RenameFile(file->name, newName);
  // Rebinding only on success keeps the old name valid after a failed rename.
  if (code == 0) BindFile(file, newName);
  return code;
}

uint16_t UndoRenameBoundFile(BoundFile* file, const char* oldName) {
  const uint16_t code = platform::UndoLastRename();
  if (code == 0) BindFile(file, oldName);
  return code;
}

}  // namespace driverfile
