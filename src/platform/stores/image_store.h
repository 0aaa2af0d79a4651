// The files of a FAT volume inside a disk image, as a file store: the host
// programs' file calls go here under --image. The image file itself is
// the FAT layer's device, which each host platform provides.
#pragma once

#include <stdint.h>

#include "fat/disk_io.h"
#include "fat/status.h"
#include "platform/common/host_exit_codes.h"
#include "platform/common/shown_text.h"
#include "platform/platform.h"

namespace platform {

// A disk image as a host platform opens it: the FAT layer's device (its
// file's bytes at byte offsets; a write past the end grows the file, as
// the disk formats that grow ask), and what the store needs besides.
struct ImageFile {
  fat::DiskIo disk;
  // The current local time as a DOS stamp, for files written without one set.
  uint32_t (*now)();
  // The platform's Shift_JIS decoder, for the image's names in its lines;
  // nullptr shows their double-byte characters as \xNN.
  ShiftJisDecoder shiftJis;
};

// A device error as a DOS error number, which the FAT layer carries as it
// is and the store passes on.
inline fat::Status DeviceError(DosError error) { return static_cast<fat::Status>(error); }

// What the one line of an image that cannot be worked on begins with.
constexpr char kImageMessageLead[] = "baudlift: --image: ";

// Room for the message of OpenImageStore: a refusal lists every folder or
// partition that could be meant, each on a line of its own.
constexpr uint16_t kImageMessageBytes = 16384;

// Finds the volume (`partition` 1 and up, or 0 to take the one holding
// COMM.DRV) and the folder (`folder` in DOS syntax, or nullptr for the one
// folder holding COMM.DRV), then sends the file calls to it. 0 on success,
// with `message` empty or holding one line to show on standard error (the
// FAT copies differ); otherwise the exit code, with one line
// (LF-terminated) in `message`, or the candidates to choose from each on a
// line of its own, then the hint.
uint8_t OpenImageStore(const ImageFile* image, uint8_t partition, const char* folder, char* message,
                       uint16_t messageSize);

// The language of the store's lines: Japanese when `japanese`, otherwise
// English, as until it is chosen.
void ChooseImageStoreLanguage(bool japanese);

// What the last successful OpenImageStore chose: the partition, counted as
// --partition counts (0 for a volume without a partition table), and the
// folder in DOS syntax.
uint8_t ChosenPartition();
const char* ChosenFolder();

}  // namespace platform
