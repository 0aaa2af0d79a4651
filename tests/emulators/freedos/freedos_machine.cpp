/*
 * Builds FreeDOS boot and data disks with mtools, composes the QEMU command line that starts them,
 * and sorts what fsck.fat says of a volume. The boot floppy has to be made first, since its
 * AUTOEXEC.BAT and CONFIG.SYS are then replaced in place; the guest runs the batch lines and
 * EXIT.COM ends the emulator. The steps that build or fill a disk return an empty string on
 * success and otherwise a text telling what failed. Host copies and several logs have fixed names
 * in the scratch folder, so tasks run in parallel need a folder each.
 */
#include "freedos_machine.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "support/child_process.h"

namespace freedos {
namespace {

// Geometry of the hard disk: 16 heads, 63 sectors a track, the partition
// from the second track to the end.
constexpr uint32_t kHeads = 16;
constexpr uint32_t kTrackSectors = 63;
constexpr uint32_t kCylinders = 65;
// 16 * 63 * 65 = 65520 sectors, which leaves 65457 for the partition: the count still fits 16 bits
// and the volume stays below 32 MiB, as partition type 04h requires.
constexpr uint32_t kDiskSectors = kHeads * kTrackSectors * kCylinders;
constexpr uint32_t kPartitionStart = kTrackSectors;
constexpr uint8_t kFat16Small = 0x04;

// /P keeps the shell resident and has it run AUTOEXEC.BAT, which is how the lines given to
// SetAutoexec get executed.
const std::string kCommandShell = "A:\\COMMAND.COM /E:1024 /P";
// CONFIG.SYS: no boot delay, BREAK=ON, the machine byte set before the
// shell starts.
std::string Config(const std::string& shell) {
  return "SWITCHES=/F /N\r\nFILES=20\r\nBUFFERS=20\r\nBREAK=ON\r\nINSTALL=A:\\MB24.COM\r\nSHELL=" +
         shell + "\r\n";
}

// out 0F4h, 0: the emulator ends.
const std::string kExitProgram = {'\xB0', '\x00', '\xE6', '\xF4', '\xFA', '\xF4'};
// DS is set to 0 so that the write lands in low memory and not in the program's own segment.
const std::string kMachineByteProgram = {
    '\x31', '\xC0',                          // xor ax, ax
    '\x8E', '\xD8',                          // mov ds, ax
    '\xC6', '\x06', '\x01', '\x05', '\x24',  // mov byte [0501h], 24h
    '\xCD', '\x20',                          // int 20h
};
// Room on the boot floppy for results and transcripts.
const char* const kDropped[] = {"::/VIM.EXE", "::/NASM.EXE"};

// Packs a sector number, counted from 0, into the three bytes of a partition entry: head, sector
// counted from 1 with cylinder bits 8-9 on top, low cylinder byte. Sector 63 gives 01 01 00, and
// the last one, 65519, is cylinder 64, head 15, sector 63: 0F 3F 40.
void PutCylinderHeadSector(uint8_t* at, uint32_t sector) {
  const uint32_t cylinder = sector / (kHeads * kTrackSectors);
  at[0] = static_cast<uint8_t>(sector / kTrackSectors % kHeads);
  at[1] = static_cast<uint8_t>((sector % kTrackSectors + 1) | (cylinder >> 2 & 0xC0));
  at[2] = static_cast<uint8_t>(cylinder);
}

void PutDword(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

const char* FloppyPath() { return BAUDLIFT_FREEDOS_IMAGE; }

std::string MakeScratch(const std::string& suite) {
  std::string pattern = "/dev/shm/baudlift-" + suite + "-XXXXXX";
  return mkdtemp(pattern.data());
}

// The log is rewritten at every call, so it holds the output of the latest command only.
int Run(const std::vector<std::string>& words, const std::string& log) {
  std::string output;
  const int status = childprocess::Run(words, &output);
  hostfiles::WriteFile(log, output);
  return status;
}

// For commands where any status but 0 is a failure. The message quotes the log at once, before a
// later command can replace it.
std::string Tool(const std::vector<std::string>& words, const std::string& log) {
  const int status = Run(words, log);
  if (status == 0) return "";
  std::string line;
  for (const auto& word : words) line += word + " ";
  return line + "ended with " + std::to_string(status) + ": " + hostfiles::ReadFile(log);
}

std::string MakeBootFloppy(const std::string& image, const std::string& scratch) {
  const std::string log = scratch + "/boot.log";
  hostfiles::WriteFile(image, hostfiles::ReadFile(FloppyPath()));
  chmod(image.c_str(), 0644);
  const std::pair<const char*, std::string> files[] = {
      {"CONFIG.SYS", Config(kCommandShell)},
      {"EXIT.COM", kExitProgram},
      {"MB24.COM", kMachineByteProgram},
      {"INJECT.COM", hostfiles::ReadFile(BAUDLIFT_INJECT_COM)},
      {"BAUDLIFT.EXE", hostfiles::ReadFile(BAUDLIFT_EXE)}};
  // One mcopy takes all the files; -o lets it replace a CONFIG.SYS already on the floppy without
  // asking.
  std::vector<std::string> copy = {"mcopy", "-o", "-i", image};
  for (const auto& [name, content] : files) {
    hostfiles::WriteFile(scratch + "/" + name, content);
    copy.push_back(scratch + "/" + name);
  }
  copy.push_back("::/");
  std::vector<std::string> drop = {"mdel", "-i", image};
  drop.insert(drop.end(), std::begin(kDropped), std::end(kDropped));
  // The deletions go first because the copies need the room they free. The first failure ends the
  // work, leaving the image half prepared.
  for (const auto& words :
       {drop, copy, std::vector<std::string>{"mmd", "-i", image, "::/R", "::/T"}}) {
    const std::string failure = Tool(words, log);
    if (!failure.empty()) return failure;
  }
  return "";
}

// The text in `lines` must be empty or end in CR LF: the EXIT.COM line is appended directly, and
// if it were joined to the last command the guest would not stop by itself.
std::string SetAutoexec(const std::string& image, const std::string& lines,
                        const std::string& scratch) {
  const std::string file = scratch + "/AUTOEXEC.BAT";
  hostfiles::WriteFile(file, "@ECHO OFF\r\n" + lines + "A:\\EXIT.COM\r\n");
  return Tool({"mcopy", "-o", "-i", image, file, "::/AUTOEXEC.BAT"}, scratch + "/autoexec.log");
}

// Rewrites the whole of CONFIG.SYS through Config, so every setting but the shell stays as
// MakeBootFloppy wrote it.
std::string SetShell(const std::string& image, const std::string& shell,
                     const std::string& scratch) {
  const std::string file = scratch + "/CONFIG.SYS";
  hostfiles::WriteFile(file, Config(shell));
  return Tool({"mcopy", "-o", "-i", image, file, "::/CONFIG.SYS"}, scratch + "/config.log");
}

std::string MakeDataFloppy(const std::string& image, const std::string& log) {
  // An older image is dropped so that none of its contents survive; if there is none, the failed
  // unlink does no harm.
  unlink(image.c_str());
  return Tool({"mformat", "-C", "-f", "1440", "-i", image, "::"}, log);
}

// Writes a partition table with one entry and formats that partition. The emulator takes the whole
// `image`, while mtools needs `volume`, which adds the partition's byte offset: 63 * 512 gives
// "@@32256". The entry's first byte stays 0, not active, as the machine boots from the floppy.
std::string MakeHardDisk(const std::string& image, std::string* volume, const std::string& log) {
  std::string disk(512, '\0');
  uint8_t* entry = reinterpret_cast<uint8_t*>(disk.data()) + 0x1BE;
  PutCylinderHeadSector(entry + 1, kPartitionStart);
  entry[4] = kFat16Small;
  PutCylinderHeadSector(entry + 5, kDiskSectors - 1);
  PutDword(entry + 8, kPartitionStart);
  PutDword(entry + 12, kDiskSectors - kPartitionStart);
  disk[510] = '\x55';
  disk[511] = '\xAA';
  hostfiles::WriteFile(image, disk);
  // Extends the one-sector file to the full disk size; the added bytes read as zeros.
  if (truncate(image.c_str(), static_cast<off_t>(kDiskSectors) * 512) != 0)
    return "truncate " + image;
  *volume = image + "@@" + std::to_string(kPartitionStart * 512);
  // The hidden sectors (-H) and the size must agree with the partition entry, because DOS works
  // out where the volume lies from both.
  return Tool({"mformat", "-i", *volume, "-T", std::to_string(kDiskSectors - kPartitionStart), "-h",
               std::to_string(kHeads), "-s", std::to_string(kTrackSectors), "-H",
               std::to_string(kPartitionStart), "::"},
              log);
}

// The stamp goes onto the host copy first, and mcopy -m carries it over to the volume. An empty
// `folder` means the root; any other must already exist there. The read-only attribute is set
// last, once the file is in place.
std::string PutFile(const std::string& volume, const std::string& folder, const std::string& name,
                    const std::vector<uint8_t>& bytes, uint32_t stamp, bool readOnly,
                    const std::string& scratch) {
  const std::string host = scratch + "/put";
  const std::string log = scratch + "/put.log";
  hostfiles::WriteFile(host, std::string(bytes.begin(), bytes.end()));
  hostfiles::SetStamp(host, stamp);
  const std::string target = "::/" + (folder.empty() ? "" : folder + "/") + name;
  std::string failure = Tool({"mcopy", "-m", "-o", "-i", volume, host, target}, log);
  if (failure.empty() && readOnly) failure = Tool({"mattrib", "-i", volume, "+r", target}, log);
  return failure;
}

// A file that cannot be copied out and an empty file both give an empty string, so a caller cannot
// tell them apart from the result.
std::string ReadFrom(const std::string& volume, const std::string& path,
                     const std::string& scratch) {
  const std::string host = scratch + "/read";
  unlink(host.c_str());
  if (Run({"mcopy", "-n", "-i", volume, "::/" + path, host}, scratch + "/read.log") != 0) return "";
  return hostfiles::ReadFile(host);
}

// Only composes the command; the caller runs it. EXIT.COM's 0 written to port 0F4h makes QEMU end
// with status 0 * 2 + 1 = 1, so a normal end is 1, not 0, and a run stopped after 180 seconds
// gives timeout's 124. An empty floppyB or hardDisk leaves that drive out. The paths must hold no
// comma, which would end the value in a -drive option.
std::vector<std::string> Emulator(const std::string& floppyA, const std::string& floppyB,
                                  const std::string& hardDisk) {
  std::vector<std::string> words = {"timeout",
                                    "180",
                                    "qemu-system-i386",
                                    "-accel",
                                    "tcg",
                                    "-m",
                                    "16",
                                    "-nodefaults",
                                    "-vga",
                                    "none",
                                    "-display",
                                    "none",
                                    "-no-reboot",
                                    "-boot",
                                    "a",
                                    "-device",
                                    "isa-debug-exit,iobase=0xf4,iosize=0x04",
                                    "-drive",
                                    "file=" + floppyA + ",format=raw,if=floppy,index=0"};
  if (!floppyB.empty()) {
    words.insert(words.end(), {"-drive", "file=" + floppyB + ",format=raw,if=floppy,index=1"});
  }
  if (!hardDisk.empty()) {
    words.insert(words.end(), {"-drive", "file=" + hardDisk + ",format=raw,if=ide,index=0"});
  }
  return words;
}

void RunParallel(const std::vector<std::function<void()>>& tasks) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this process may run on, which can be fewer than the machine has; if the
  // query fails, one worker does everything.
  const unsigned processors =
      sched_getaffinity(0, sizeof(set), &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < std::min<size_t>(processors, tasks.size()); ++w) {
    workers.emplace_back([&] {
      // The atomic counter hands each index to exactly one worker, so a slow task holds up only
      // its own thread. Tasks may finish in any order, and one that throws ends the whole process.
      for (size_t i = next++; i < tasks.size(); i = next++) tasks[i]();
    });
  }
  // The workers use `next` and `tasks` by reference, so they must all end before this function
  // returns.
  for (auto& worker : workers) worker.join();
}

// Status 1 is fsck.fat's answer for errors it could repair; others, such as 2 for wrong usage or
// 124 from a timeout, mean no usable verdict. A volume without complaints passes too.
bool VolumeCheck::LostClustersOnly() const {
  if (status != 0 && status != 1) return false;
  for (const auto& line : complaints) {
    if (line.rfind("Reclaimed ", 0) != 0) return false;
  }
  return true;
}

// Looks at the complaints alone, whatever the status.
bool VolumeCheck::FatCopiesDiffer() const {
  for (const auto& line : complaints) {
    if (line.rfind("FATs differ", 0) == 0) return true;
  }
  return false;
}

// Accepts either kind of complaint or a mix of both, but a single line of another kind makes it
// false.
bool VolumeCheck::LostClustersOrFatCopiesOnly() const {
  if (status != 0 && status != 1) return false;
  for (const auto& line : complaints) {
    if (line.rfind("Reclaimed ", 0) != 0 && line.rfind("FATs differ", 0) != 0) return false;
  }
  return true;
}

// With -n fsck.fat changes nothing. It opens `image` as a plain path, so the file must begin with
// the volume's boot sector; the "@@" form MakeHardDisk gives is understood by mtools only.
VolumeCheck CheckVolume(const std::string& image, const std::string& log) {
  VolumeCheck check{Run({"fsck.fat", "-n", image}, log), {}};
  std::istringstream lines(hostfiles::ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    // Drops the version line, the summary that begins with the image's name and the closing
    // notice, so that a clean volume leaves no complaints.
    if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || line.rfind(image + ":", 0) == 0 ||
        line == "Leaving filesystem unchanged.") {
      continue;
    }
    // An indented line goes on with the complaint before it.
    if (line[0] == ' ' && !check.complaints.empty()) {
      // Joined at the end, the continuation leaves the start of the complaint as it was, which is
      // the part the VolumeCheck tests compare.
      check.complaints.back() += line;
    } else {
      check.complaints.push_back(line);
    }
  }
  return check;
}

}  // namespace freedos
