// What every call of the FAT layer returns. The file errors carry the
// numbers DOS gives the same condition, so that a store can pass them on,
// and so may a device's own errors; the rest say why a container or volume
// cannot be worked on.
#pragma once

#include <stdint.h>

namespace fat {

// Every status once: its name, its value, the DOS error number a file
// store passes on for it, and the phrase of a refusal line (nullptr: the
// general one). A refusing status found only after the image was taken is
// the drive failing: DOS's general failure.
constexpr uint16_t kDosGeneralFailure = 162;
#define BAUDLIFT_FAT_STATUSES(X)                                                                   \
  X(kOk, 0, 0, nullptr)                                                                            \
  X(kFileNotFound, 2, 2, nullptr)                                                                  \
  X(kPathNotFound, 3, 3, nullptr)                                                                  \
  X(kTooManyOpenFiles, 4, 4, nullptr)                                                              \
  X(kAccessDenied, 5, 5, nullptr)                                                                  \
  X(kInvalidHandle, 6, 6, nullptr)                                                                 \
  /* A device failure, as DOS numbers the critical errors (150 and up). */                         \
  X(kWriteProtected, 150, 150, nullptr)                                                            \
  X(kWriteFault, 160, 160, "the image cannot be written")                                          \
  X(kReadFault, 161, 161, "the image cannot be read")                                              \
  /* The image cannot be worked on. */                                                             \
  X(kNotAContainer, 1000, kDosGeneralFailure, "neither a disk image nor a FAT volume")             \
  X(kContainerDamaged, 1001, kDosGeneralFailure, "the image header's sizes do not match the file") \
  /* The formats that claimed the image, from AmbiguousFormats. */                                 \
  X(kContainerAmbiguous, 1002, kDosGeneralFailure, nullptr)                                        \
  X(kContainerDisputed, 1003, kDosGeneralFailure,                                                  \
    "a floppy type whose layout the formats' readers disagree on")                                 \
  X(kPartitionDamaged, 1004, kDosGeneralFailure, "a partition lies outside the disk")              \
  X(kNotFat, 1005, kDosGeneralFailure, "not a FAT12 or FAT16 volume")                              \
  X(kFat32, 1006, kDosGeneralFailure, "a FAT32 volume (only FAT12 and FAT16 are supported)")       \
  X(kVolumeDamaged, 1007, kDosGeneralFailure, "the volume's boot sector does not fit the volume")  \
  X(kChainLoops, 1008, kDosGeneralFailure, "damaged FAT: a cluster chain loops")                   \
  X(kChainLeavesVolume, 1009, kDosGeneralFailure,                                                  \
    "damaged FAT: a cluster chain leaves the volume")                                              \
  X(kChainShared, 1010, kDosGeneralFailure, "damaged FAT: two files share a cluster")              \
  X(kChainShort, 1011, kDosGeneralFailure, "damaged FAT: a file is longer than its cluster chain") \
  X(kDirectoryLoops, 1012, kDosGeneralFailure, "damaged folder: a folder contains itself")         \
  X(kLongNameOrphan, 1013, kDosGeneralFailure, "damaged folder: a long name without its entry")    \
  X(kFolderShared, 1014, kDosGeneralFailure, "damaged folder: two entries name one folder")        \
  X(kNameTwice, 1015, kDosGeneralFailure, "damaged folder: two entries have one name")             \
  X(kFoldersTooDeep, 1016, kDosGeneralFailure, "folders nested too deep")                          \
  X(kPc98WithoutHeader, 1017, kDosGeneralFailure, "a PC-98 hard disk without an HDI or NHD header")

enum Status : uint16_t {
#define BAUDLIFT_FAT_STATUS_VALUE(name, value, dos, words) name = value,
  BAUDLIFT_FAT_STATUSES(BAUDLIFT_FAT_STATUS_VALUE)
#undef BAUDLIFT_FAT_STATUS_VALUE
};

// True for the statuses that refuse an image rather than a file call.
inline bool RefusesImage(Status s) { return s >= kNotAContainer; }

// The DOS error number a file store gives for `s`. A device's own DOS
// error number, which is no status of the list, passes through as it is.
constexpr uint16_t DosNumber(Status s) {
  switch (s) {
#define BAUDLIFT_FAT_STATUS_DOS(name, value, dos, words) \
  case name:                                             \
    return dos;
    BAUDLIFT_FAT_STATUSES(BAUDLIFT_FAT_STATUS_DOS)
#undef BAUDLIFT_FAT_STATUS_DOS
    default:
      return s;
  }
}

// A short English phrase for a refusing status, for the refusal line.
const char* Describe(Status s);

}  // namespace fat
