// What every call of the FAT layer returns. The file errors carry the
// numbers DOS gives the same condition, so that a store can pass them on;
// the rest say why a container or volume cannot be worked on.
#pragma once

#include <stdint.h>

namespace fat {

enum Status : uint16_t {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  // A device failure, as DOS numbers the critical errors (150 and up).
  kWriteProtected = 150,
  kWriteFault = 160,
  kReadFault = 161,
  // The image cannot be worked on; Describe names the reason.
  kNotAContainer = 1000,
  kContainerDamaged,
  kContainerAmbiguous,
  kContainerDisputed,
  kPartitionDamaged,
  kNotFat,
  kFat32,
  kVolumeDamaged,
  kChainLoops,
  kChainLeavesVolume,
  kChainShared,
  kChainShort,
  kDirectoryLoops,
  kLongNameOrphan,
  kFolderShared,
  kNameTwice,
  kFoldersTooDeep,
  kPc98WithoutHeader,
};

// True for the statuses that refuse an image rather than a file call.
inline bool RefusesImage(Status s) { return s >= kNotAContainer; }

// A short English phrase for a refusing status, for the refusal line.
const char* Describe(Status s);

}  // namespace fat
