// A file handle bound to a name, as the driver and output files are: opened
// or created through the name, and renamed while closed, after which it is
// bound to the new name.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace driverfile {

constexpr uint8_t kMaxFileName = 128;

struct BoundFile {
  char name[kMaxFileName + 1];
  platform::FileHandle handle;
  bool open;
};

// Each call below returns the platform's result code for the caller to test
// or check.
void BindFile(BoundFile* file, const char* name);
uint16_t OpenBoundFile(BoundFile* file);
uint16_t CreateBoundFile(BoundFile* file);
uint16_t CloseBoundFile(BoundFile* file);
// The created file after a failure, open or closed: removed, not put in
// place.
uint16_t DiscardBoundFile(BoundFile* file);
uint16_t RenameBoundFile(BoundFile* file, const char* newName);
// Undoes the last rename, made of `file`, back to `oldName`.
uint16_t UndoRenameBoundFile(BoundFile* file, const char* oldName);

}  // namespace driverfile
