// What every call of the FAT layer returns. The file errors carry the
// numbers DOS gives the same condition, so that a store can pass them on,
// and so may a device's own errors; the rest say why a container or volume
// cannot be worked on.
#pragma once

#include <stdint.h>

namespace fat {

// Every status once: its name, its value, the DOS error number a file
// store passes on for it, and the phrase of a refusal line in English and
// in Japanese (nullptr: the general one). A refusing status found only after the image was taken is
// the drive failing: DOS's general failure.
constexpr uint16_t kDosGeneralFailure = 162;
#define BAUDLIFT_FAT_STATUSES(X)                                                                   \
  X(kOk, 0, 0, nullptr, nullptr)                                                                   \
  X(kFileNotFound, 2, 2, nullptr, nullptr)                                                         \
  X(kPathNotFound, 3, 3, nullptr, nullptr)                                                         \
  X(kTooManyOpenFiles, 4, 4, nullptr, nullptr)                                                     \
  X(kAccessDenied, 5, 5, nullptr, nullptr)                                                         \
  X(kInvalidHandle, 6, 6, nullptr, nullptr)                                                        \
  /* A device failure, as DOS numbers the critical errors (150 and up). */                         \
  X(kWriteProtected, 150, 150, nullptr, nullptr)                                                   \
  X(kWriteFault, 160, 160, "the image cannot be written", "イメージに書き込めません")              \
  X(kReadFault, 161, 161, "the image cannot be read", "イメージを読み込めません")                  \
  /* The image cannot be worked on. */                                                             \
  X(kNotAContainer, 1000, kDosGeneralFailure, "neither a disk image nor a FAT volume",             \
    "ディスクイメージでも FAT ボリュームでもありません")                                           \
  X(kContainerDamaged, 1001, kDosGeneralFailure, "the image header's sizes do not match the file", \
    "イメージのヘッダにあるサイズがファイルと合いません")                                          \
  /* The formats that claimed the image, from AmbiguousFormats. */                                 \
  X(kContainerAmbiguous, 1002, kDosGeneralFailure, nullptr, nullptr)                               \
  X(kContainerDisputed, 1003, kDosGeneralFailure,                                                  \
    "a floppy type whose layout the formats' readers disagree on",                                 \
    "形式によって読み方の異なるフロッピーの種類です")                                              \
  X(kPartitionDamaged, 1004, kDosGeneralFailure, "a partition lies outside the disk",              \
    "ディスクの外にはみ出した区画があります")                                                      \
  X(kNotFat, 1005, kDosGeneralFailure, "not a FAT12 or FAT16 volume",                              \
    "FAT12 でも FAT16 でもないボリュームです")                                                     \
  X(kFat32, 1006, kDosGeneralFailure, "a FAT32 volume (only FAT12 and FAT16 are supported)",       \
    "FAT32 のボリュームです（使えるのは FAT12 と FAT16 だけです）")                                \
  X(kVolumeDamaged, 1007, kDosGeneralFailure, "the volume's boot sector does not fit the volume",  \
    "ブートセクタの内容がボリュームと合いません")                                                  \
  X(kChainLoops, 1008, kDosGeneralFailure, "damaged FAT: a cluster chain loops",                   \
    "FAT が壊れています: クラスタのチェーンが輪になっています")                                    \
  X(kChainLeavesVolume, 1009, kDosGeneralFailure,                                                  \
    "damaged FAT: a cluster chain leaves the volume",                                              \
    "FAT が壊れています: クラスタのチェーンがボリュームの外を指しています")                        \
  X(kChainShared, 1010, kDosGeneralFailure, "damaged FAT: two files share a cluster",              \
    "FAT が壊れています: 二つのファイルが同じクラスタを使っています")                              \
  X(kChainShort, 1011, kDosGeneralFailure, "damaged FAT: a file is longer than its cluster chain", \
    "FAT が壊れています: クラスタのチェーンよりファイルが長くなっています")                        \
  X(kDirectoryLoops, 1012, kDosGeneralFailure, "damaged folder: a folder contains itself",         \
    "フォルダが壊れています: フォルダが自分自身を含んでいます")                                    \
  X(kLongNameOrphan, 1013, kDosGeneralFailure, "damaged folder: a long name without its entry",    \
    "フォルダが壊れています: エントリのない長いファイル名があります")                              \
  X(kFolderShared, 1014, kDosGeneralFailure, "damaged folder: two entries name one folder",        \
    "フォルダが壊れています: 二つのエントリが同じフォルダを指しています")                          \
  X(kNameTwice, 1015, kDosGeneralFailure, "damaged folder: two entries have one name",             \
    "フォルダが壊れています: 同じ名前のエントリが二つあります")                                    \
  X(kFoldersTooDeep, 1016, kDosGeneralFailure, "folders nested too deep",                          \
    "フォルダの階層が深すぎます")                                                                  \
  X(kPc98WithoutHeader, 1017, kDosGeneralFailure,                                                  \
    "a PC-98 hard disk without an HDI or NHD header",                                              \
    "HDI や NHD のヘッダのない PC-98 のハードディスクです")

enum Status : uint16_t {
#define BAUDLIFT_FAT_STATUS_VALUE(name, value, dos, words, japanese) name = value,
  BAUDLIFT_FAT_STATUSES(BAUDLIFT_FAT_STATUS_VALUE)
#undef BAUDLIFT_FAT_STATUS_VALUE
};

// True for the statuses that refuse an image rather than a file call.
inline bool RefusesImage(Status s) { return s >= kNotAContainer; }

// The DOS error number a file store gives for `s`. A device's own DOS
// error number, which is no status of the list, passes through as it is.
constexpr uint16_t DosNumber(Status s) {
  switch (s) {
#define BAUDLIFT_FAT_STATUS_DOS(name, value, dos, words, japanese) \
  case name:                                                       \
    return dos;
    BAUDLIFT_FAT_STATUSES(BAUDLIFT_FAT_STATUS_DOS)
#undef BAUDLIFT_FAT_STATUS_DOS
    default:
      return s;
  }
}

// A short phrase for a refusing status, for the refusal line: in Japanese
// when `japanese`, otherwise in English.
const char* Describe(Status s, bool japanese = false);

}  // namespace fat
