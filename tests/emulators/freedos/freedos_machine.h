// The machine of the real-kernel suite: QEMU's i386 PC booting a private
// copy of the FreeDOS floppy as A:, with a data floppy as B: or a
// partitioned hard disk as C:, and the isa-debug-exit device at port F4h,
// through which the last line of AUTOEXEC.BAT, or a power cut, stops it.
// Disks are made, filled and read back with mtools; many machines run at
// once, as many as there are processors.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "support/host_files.h"

namespace freedos {

// The FreeDOS floppy the suite boots; never copied into the repository.
const char* FloppyPath();

// QEMU's exit status when the value v was written to port F4h: 2v + 1.
constexpr int kStoppedByBatch = 1;       // EXIT.COM writes 0
constexpr int kPowerCut = 0x21 * 2 + 1;  // the launcher writes 21h

// A fresh folder on /dev/shm; dossuite::RemoveSuiteFolder removes it.
std::string MakeScratch(const std::string& suite);

// Runs a command, standard input empty, standard output and error to `log`
// (or nowhere); its exit status, 127 when it cannot start, -1 on a signal.
// Safe from several threads at once.
int Run(const std::vector<std::string>& words, const std::string& log = "/dev/null");
// The same for a tool whose failure ends the test: an empty text, or what
// went wrong.
std::string Tool(const std::vector<std::string>& words, const std::string& log);

// The boot floppy: FreeDOS with CONFIG.SYS (BREAK=ON, no boot delay,
// MB24.COM run before the shell: it sets 0000:0501 to 24h, a 5 MHz PC-98, as
// the host program reports), EXIT.COM, INJECT.COM and BAUDLIFT.EXE in its
// root, and the folders R (results) and T (transcripts). An empty text, or
// the failure.
std::string MakeBootFloppy(const std::string& image, const std::string& scratch);
// AUTOEXEC.BAT: `lines`, and EXIT.COM last.
std::string SetAutoexec(const std::string& image, const std::string& lines,
                        const std::string& scratch);
// The shell CONFIG.SYS starts instead of COMMAND.COM, which then also has
// to stop the machine: a boot for one run saves FreeCOM's start.
std::string SetShell(const std::string& image, const std::string& shell,
                     const std::string& scratch);

// A formatted 1.44 MB floppy.
std::string MakeDataFloppy(const std::string& image, const std::string& log);
// A hard disk of one FAT16 primary partition, which FreeDOS makes C:;
// `volume` is that partition for mtools.
std::string MakeHardDisk(const std::string& image, std::string* volume, const std::string& log);

// Puts a file, stamp and read-only attribute kept, into a volume folder
// ("" for the root).
std::string PutFile(const std::string& volume, const std::string& folder, const std::string& name,
                    const std::vector<uint8_t>& bytes, uint32_t stamp, bool readOnly,
                    const std::string& scratch);
// One file's bytes; empty when it is not there.
std::string ReadFrom(const std::string& volume, const std::string& path,
                     const std::string& scratch);

// QEMU for a boot floppy and either a data floppy or a hard disk, under an
// outer timeout.
std::vector<std::string> Emulator(const std::string& floppyA, const std::string& floppyB,
                                  const std::string& hardDisk = "");

// Runs every task, at most one per processor at a time.
void RunParallel(const std::vector<std::function<void()>>& tasks);

// What `fsck.fat -n` says of a floppy beyond its head and summary lines.
struct VolumeCheck {
  int status;                           // fsck.fat's exit status
  std::vector<std::string> complaints;  // its lines that tell a fault
  // Clusters allocated that no file holds: what is left when the directory
  // entry of a file whose allocation is on the disk cannot be written.
  bool LostClustersOnly() const;
  // Lost clusters, or FAT copies that differ: what a kernel leaves when a
  // write fails or the power goes between two of its writes.
  bool LostClustersOrFatCopiesOnly() const;
  bool FatCopiesDiffer() const;
};
VolumeCheck CheckVolume(const std::string& image, const std::string& log);

}  // namespace freedos
