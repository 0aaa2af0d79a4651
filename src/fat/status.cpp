/*
 * Turns a status into the English phrase for it. The phrases are fixed literals, except that the
 * one for an ambiguous container is asked of the container layer when Describe is called.
 */
#include "fat/status.h"

#include "fat/container.h"

namespace fat {

const char* Describe(Status s) {
  switch (s) {
    case kNotAContainer:
      return "neither a disk image nor a FAT volume";
    case kContainerDamaged:
      return "the image header's sizes do not match the file";
    case kContainerAmbiguous:
      return AmbiguousFormats();
    case kContainerDisputed:
      return "a floppy type whose layout the formats' readers disagree on";
    case kPartitionDamaged:
      return "a partition lies outside the disk";
    case kNotFat:
      return "not a FAT12 or FAT16 volume";
    // MountVolume gives this status for a zero FAT size or a zero root entry count, and also for
    // more than 65524 clusters.
    case kFat32:
      return "a FAT32 volume (only FAT12 and FAT16 are supported)";
    case kVolumeDamaged:
      return "the volume's boot sector does not fit the volume";
    case kChainLoops:
      return "damaged FAT: a cluster chain loops";
    case kChainLeavesVolume:
      return "damaged FAT: a cluster chain leaves the volume";
    case kChainShared:
      return "damaged FAT: two files share a cluster";
    case kChainShort:
      return "damaged FAT: a file is longer than its cluster chain";
    case kDirectoryLoops:
      return "damaged folder: a folder contains itself";
    case kLongNameOrphan:
      return "damaged folder: a long name without its entry";
    case kFolderShared:
      return "damaged folder: two entries name one folder";
    case kNameTwice:
      return "damaged folder: two entries have one name";
    case kFoldersTooDeep:
      return "folders nested too deep";
    case kPc98WithoutHeader:
      return "a PC-98 hard disk without an HDI or NHD header";
    // The read and write faults, 161 and 160, lie below kNotAContainer, so RefusesImage is false
    // for them although they have phrases.
    case kReadFault:
      return "the image cannot be read";
    case kWriteFault:
      return "the image cannot be written";
    // File errors such as kFileNotFound end here, and so does kOk, so the phrase means something
    // only after a failure.
    default:
      return "the image cannot be used";
  }
}

}  // namespace fat
