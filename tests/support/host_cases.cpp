#include "support/host_cases.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/host/host_texts.h"
#include "platform/platform.h"
#include "support/child_process.h"
#include "support/fixture_builder.h"
#include "support/image_builder.h"
#include "support/judge.h"
#include "support/platform_double.h"
#include "support/transcripts.h"

namespace hostcases {

namespace t = transcript;
using fixture::kFound;
using fixture::kV3;
using scenario::CaseFile;

// mkdtemp writes the folder's unique name into the pattern itself, hence the private copy. It
// makes the folder for its owner alone; the chmod opens it to the ordinary user some runs are
// started as, whatever the umask.
void HostRun::SetUp() {
  std::string pattern = host_.folderPattern;
  directory_ = mkdtemp(pattern.data());
  chmod(directory_.c_str(), 0777);
}

void HostRun::TearDown() { hostfiles::RemoveTree(directory_); }

// Splits the tail at each single space into the arguments of the child: "/P /C" gives two, an
// empty tail none, and two spaces in a row give an empty argument between them. An argument that
// must hold a space goes through Start instead.
Outcome HostRun::Run(const std::string& commandTail, const std::string& input) const {
  Launch launch;
  size_t at = 0;
  while (at < commandTail.size()) {
    const size_t end = commandTail.find(' ', at);
    // Without a further space `end` is npos, and substr cuts the huge count down to what is left.
    launch.arguments.push_back(commandTail.substr(at, end - at));
    at = end == std::string::npos ? commandTail.size() : end + 1;
  }
  launch.input = input;
  return Start(launch);
}

// The permissions come last, since a file already without write permission could not be filled by
// an ordinary user. They are set outright, so that the umask has no say in what counts as
// read-only.
void HostRun::Put(const CaseFile& file) const {
  const std::string path = Path(file.name);
  hostfiles::WriteFile(path, std::string(file.bytes.begin(), file.bytes.end()));
  hostfiles::SetStamp(path, file.stamp);
  chmod(path.c_str(), file.readOnly ? 0444 : 0666);
}

// Compares index by index, so `expected` must be in the order Files gives, by name with upper case
// before lower. The count is asserted first to keep the indexes in range. Bytes are compared as a
// plain truth value, which keeps a failure from printing whole drivers. The read-only mark is not
// compared.
void HostRun::ExpectFiles(const std::vector<CaseFile>& expected) const {
  const auto left = Files();
  ASSERT_EQ(left.size(), expected.size());
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i].name, expected[i].name);
    EXPECT_TRUE(left[i].bytes == expected[i].bytes) << left[i].name;
    EXPECT_EQ(left[i].stamp, expected[i].stamp) << left[i].name;
  }
}

void HostRun::Clear() const {
  for (const auto& file : Files()) unlink(Path(file.name).c_str());
}

// Returns 0 where the line is missing, as in a run that shows only help. The number ends at the
// first character that is no digit.
uint64_t HostRun::PrintedFreeSpace(const std::string& output) {
  const std::string lead = "Disk Free Space is ";
  const size_t at = output.find(lead);
  return at == std::string::npos ? 0 : std::stoull(output.substr(at + lead.size()));
}

void HostRun::MakeFloppy(const std::string& path) { MakeFloppy(path, fixture::Unpatched(kV3)); }

// mcopy takes its source from a host file, so the driver is written beside the image for a moment
// and removed again. The folders are made before the copy, as the driver's path needs both.
void HostRun::MakeFloppy(const std::string& path, const std::vector<uint8_t>& found) {
  const std::string driver = path + ".COMM.DRV";
  hostfiles::WriteFile(driver, std::string(found.begin(), found.end()));
  const imagebuilder::DiskLayout floppy = {"floppy", imagebuilder::Container::kFloppy144};
  std::string error;
  EXPECT_TRUE(imagebuilder::FormatVolume(floppy, path, &error)) << error;
  EXPECT_EQ(childprocess::Run({"mmd", "-i", path, "::/WINDOWS", "::/WINDOWS/SYSTEM"}), 0);
  EXPECT_EQ(childprocess::Run({"mcopy", "-i", path, driver, "::/WINDOWS/SYSTEM/COMM.DRV"}), 0);
  unlink(driver.c_str());
}

namespace {

// The program's core on the test double, with the free space the host
// program saw: the transcripts and exit codes of every run, and the files.
struct CoreRuns {
  std::vector<testdouble::RunResult> runs;
  // The files after the last run, not after each one.
  std::vector<testdouble::File> files;
};

// The world is reset once, before the first run, so each later run finds the files the earlier
// ones left, as on the host. `freeSpace` must hold one value for each run of the scenario.
CoreRuns RunOnCore(const scenario::Scenario& s, const std::vector<uint64_t>& freeSpace) {
  testdouble::ResetWorld();
  for (const auto& file : s.before)
    testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
  CoreRuns core;
  for (size_t r = 0; r < s.runs.size(); ++r) {
    testdouble::TheWorld().freeSpace = freeSpace[r];
    testdouble::TheWorld().keys = s.runs[r].keys;
    core.runs.push_back(testdouble::RunProgram(s.runs[r].commandTail));
  }
  core.files = testdouble::TheWorld().files;
  // The host's files are compared with these by index, so both lists need the same order.
  std::sort(core.files.begin(), core.files.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return core;
}

// An argument of the host options' table: "{IN}" and "{IMAGE}" stand for
// the names the runner gives its folder and its image.
std::string Placed(std::string argument, const std::string& in, const std::string& image) {
  // Replaces the first place of each mark and leaves the rest of the argument alone: "--in={IN}"
  // with the folder IN becomes "--in=IN". An argument without a mark comes back unchanged.
  for (const auto& [mark, name] : {std::pair{"{IN}", in}, std::pair{"{IMAGE}", image}}) {
    const size_t at = argument.find(mark);
    if (at != std::string::npos) argument.replace(at, strlen(mark), name);
  }
  return argument;
}

// The host's text of lines written LF-ended: CR LF on Windows.
std::string HostText(const std::string& text, bool windows) {
  if (!windows) return text;
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// A file beside the case's folder, outside it; gone when the case ends.
class Outside {
 public:
  // The path is the case's folder with a suffix, so it lies in the same parent: /tmp/x gives
  // /tmp/x.outside, and a link inside /tmp/x reaches it as ../x.outside. Nothing is created here;
  // a case that wants the file writes it.
  explicit Outside(const std::string& directory) : path_(directory + ".outside") {}
  // Where no file was made the unlink merely fails, so a case with a dangling link needs no care
  // of its own.
  ~Outside() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  // The name a link in the case's folder gives it.
  std::string FromInside() const { return "../" + path_.substr(path_.rfind('/') + 1); }

 private:
  std::string path_;
};

}  // namespace

// Checks the host program twice: against the scenario's written transcript and files, then against
// the core's run of the same scenario. The host runs come first, because the core must be given
// the free space each of them printed; otherwise the two transcripts would differ in that figure.
void HostRun::ExpectScenarioAsTheCoreGivesIt(const scenario::Scenario& s) const {
  for (const auto& file : s.before) Put(file);
  std::vector<uint64_t> freeSpace;
  std::vector<Outcome> outcomes;
  for (const auto& run : s.runs) {
    SCOPED_TRACE(run.commandTail);
    // The runs share one folder and nothing is cleared between them: a scenario that patches and
    // then undoes needs the files of its first run.
    const Outcome outcome = Run(run.commandTail, run.keys);
    freeSpace.push_back(PrintedFreeSpace(outcome.output));
    EXPECT_EQ(outcome.output,
              scenario::WithFreeSpace(run.console, PrintedFreeSpace(outcome.output)));
    EXPECT_EQ(outcome.exitCode, run.exitCode);
    outcomes.push_back(outcome);
  }
  ExpectFiles(s.after);
  const CoreRuns core = RunOnCore(s, freeSpace);
  for (size_t r = 0; r < s.runs.size(); ++r) {
    // The same output was compared with the written text above. A failure here alone means that
    // the core and the written text have parted.
    EXPECT_EQ(outcomes[r].output, core.runs[r].console) << "run " << r << " differs from the core";
    EXPECT_EQ(outcomes[r].exitCode, core.runs[r].exitCode) << "run " << r;
  }
  const auto left = Files();
  ASSERT_EQ(left.size(), core.files.size());
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i].name, core.files[i].name);
    EXPECT_TRUE(left[i].bytes == core.files[i].bytes) << left[i].name;
    EXPECT_EQ(left[i].stamp, core.files[i].stamp) << left[i].name;
  }
}

void HostRun::ExpectHelpTranscripts() const {
  // Arguments may come apart or as one string: the four of "/P", "/C", "/F", "/C" and the single
  // "/P /C /F /C" must give the same transcript. A wrong combination still shows the help pages
  // first, then the complaint, and ends with 0 like the others.
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    std::string expected;
  } cases[] = {
      {{}, "", t::Banner(true) + t::HelpPages()},
      {{"/?"}, "\r\n", t::Banner(true) + t::HelpPages()},
      {{"/P", "/C", "/F", "/C"}, "q", t::Banner(true) + t::HelpPages("q")},
      {{"/P /C /F /C"}, "q", t::Banner(true) + t::HelpPages("q")},
      {{"/C"}, "\x03", t::Banner(true) + t::HelpPages() + t::InvalidParameter()},
      {{"/R", "/R"}, "", t::Banner(false) + t::HelpPages() + t::InvalidParameter()},
      {{"/P/C"}, "", t::Banner(true) + t::HelpPages() + t::InvalidParameter()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const Outcome outcome = Start({c.arguments, c.input});
    EXPECT_EQ(outcome.output, c.expected);
    EXPECT_EQ(outcome.exitCode, 0);
  }
  // Showing help must create no file, in any of the rows.
  ExpectFiles({});
}

// The host options come before the DOS options and never reach them: the
// usage and the version at once, a wrong option refused with one line on
// standard error (shown here after standard output), --in a folder, --image
// a disk image. Both hosts say their own lines in the same words; only the
// system's words after them are each host's own.
// its terms.
void HostRun::ExpectHostOptions() const {
  const std::string in = host_.placesInside ? "IN" : directory_ + "-in";
  const std::string image = host_.placesInside ? "FLOPPY.IMG" : directory_ + "-floppy.img";
  const std::string folder = host_.placesInside ? Path(in) : in;
  const std::string imagePath = host_.placesInside ? Path(image) : image;
  hostfiles::MakeFolder(folder);
  const fixture::Image driver = fixture::Unpatched(kV3);
  hostfiles::WriteFile(folder + "/COMM.DRV", std::string(driver.begin(), driver.end()));
  MakeFloppy(imagePath);
  const struct {
    std::vector<std::string> arguments;
    std::string expected;  // empty: the driver patched
    int exitCode;
    const char* onWindows = nullptr;  // the Windows program's text, where the system's words differ
  } cases[] = {
      {{"--version", "/P"}, "{VERSION}", 0},
      {{"--unknown", "/P"}, "baudlift: --unknown: unknown option\n", 64},
      {{"--in"}, "baudlift: --in: needs a value\n", 64},
      {{"--in=", "/N"}, "baudlift: --in: needs a value\n", 64},
      {{"--help=yes"}, "baudlift: --help: takes no value\n", 64},
      {{"--in={IN}", "--in", "{IN}", "/N"}, "baudlift: --in: given twice\n", 64},
      {{"--in", "{IN}", "--in", "{IN}", "/N"}, "baudlift: --in: given twice\n", 64},
      {{"--partition", "1", "/P"}, "baudlift: --partition: needs --image\n", 64},
      {{"--in", "none", "/N"},
       "baudlift: --in none: cannot enter the folder: No such file or directory\n",
       66,
       "baudlift: --in none: cannot enter the folder: File not found.\n"},
      {{"--in", "{IN}", "/N"}, "", 0},
      {{"--image"}, "baudlift: --image: needs a value\n", 64},
      {{"--image", "{IMAGE}", "--image", "{IMAGE}", "/N"}, "baudlift: --image: given twice\n", 64},
      {{"--image", "NONE.HDI", "/P"},
       "baudlift: --image NONE.HDI: cannot open it: No such file or directory\n",
       66,
       "baudlift: --image NONE.HDI: cannot open it: File not found.\n"},
      {{"--image", "{IMAGE}", "--partition", "2", "/N"},
       "baudlift: --image: the disk has no partition 2\n",
       65},
      {{"--image", "{IMAGE}", "--in", "\\WIN", "/N"}, "baudlift: --image: no folder \\WIN\n", 66},
      {{"--image", "{IMAGE}", "--partition", "1", "--in", "C:\\WINDOWS\\SYSTEM", "/N"}, "", 0},
      {{"--image={IMAGE}", "/N"}, "", 0},
  };
  const std::string version =
      HostText("baudlift 1.11\nCopyright (c) the BAUDLIFT authors. MIT licence: see LICENSE.\n",
               host_.windows);
  for (const auto& c : cases) {
    std::vector<std::string> arguments;
    for (const auto& argument : c.arguments) arguments.push_back(Placed(argument, in, image));
    SCOPED_TRACE(arguments[0] + " " + arguments.back());
    Launch launch{arguments, ""};
    launch.bothStreams = true;
    const Outcome outcome = Start(launch);
    const std::string patched = t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                t::OriginalVerdict() + t::Congratulation();
    std::string expected = host_.windows && c.onWindows ? c.onWindows : c.expected;
    if (expected == "{VERSION}") expected = version;
    EXPECT_EQ(outcome.output, expected.empty() ? patched : expected);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
  }
  std::string listing;
  childprocess::Run({"mdir", "-b", "-i", imagePath, "::/WINDOWS/SYSTEM"}, &listing);
  EXPECT_EQ(listing, "::/WINDOWS/SYSTEM/COMM.DRV\n::/WINDOWS/SYSTEM/BAUDLIFT.DRV\n");
  unlink(imagePath.c_str());
  const Outcome help = Start({{"--help", "/P"}, ""});
  EXPECT_TRUE(help.output.starts_with("Usage: baudlift [--in FOLDER]")) << help.output;
  // Windows text on Windows, every line CR LF; LF elsewhere.
  const size_t lines = std::count(help.output.begin(), help.output.end(), '\n');
  const size_t returns = std::count(help.output.begin(), help.output.end(), '\r');
  EXPECT_EQ(returns, host_.windows ? lines : 0u) << help.output;
  EXPECT_EQ(help.exitCode, 0);
  const auto inFolder = hostfiles::FilesIn(folder);
  hostfiles::RemoveTree(folder);
  ExpectFiles({});
  ASSERT_EQ(inFolder.size(), 2u);
  EXPECT_EQ(inFolder[0].name, "BAUDLIFT.DRV");
  EXPECT_EQ(inFolder[1].name, "COMM.DRV");
}

// Names from the image and from the command line reach standard error as
// text: the image's short names decoded as Shift_JIS, every control
// character and every byte that does not decode as \xNN; nothing is
// written.
void HostRun::ExpectNamesShownAsText() const {
  const std::string image = host_.placesInside ? "NAMES.IMG" : directory_ + "-names.img";
  const std::string imagePath = host_.placesInside ? Path(image) : image;
  MakeFloppy(imagePath);
  const std::string driver = imagePath + ".COMM.DRV";
  const fixture::Image found = fixture::Unpatched(kV3);
  hostfiles::WriteFile(driver, std::string(found.begin(), found.end()));
  for (const char* folder : {"NIHON", "ESCAPES"}) {
    const std::string at = std::string("::/") + folder;
    EXPECT_EQ(childprocess::Run({"mmd", "-i", imagePath, at, at + "/SYSTEM"}), 0);
    EXPECT_EQ(childprocess::Run({"mcopy", "-i", imagePath, driver, at + "/SYSTEM/COMM.DRV"}), 0);
  }
  unlink(driver.c_str());
  // The folders renamed in the root: 日本 in Shift_JIS, and a screen clear,
  // a bell, a backspace and a lone C1 CSI byte.
  std::string bytes = hostfiles::ReadFile(imagePath);
  bytes.replace(bytes.find("NIHON      "), 11, "\x93\xFA\x96\x7B       ", 11);
  bytes.replace(bytes.find("ESCAPES    "), 11, "\x1B[2J\x07\x08\x9B    ", 11);
  hostfiles::WriteFile(imagePath, bytes);
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
    int exitCode;
    const char* onWindows = nullptr;
  } cases[] = {
      {{"--image", "{IMAGE}", "/P"},
       "baudlift: --image: several folders hold COMM.DRV:\n  \\WINDOWS\\SYSTEM\n  \\日本\\SYSTEM\n "
       " "
       "\\\\x1B[2J\\x07\\x08\\x9B\\SYSTEM\nchoose one with --in FOLDER\n",
       64},
      {{"--image", "{IMAGE}", "--in", "\\\x1B]0;T\x07\xC2\x9B\xFF", "/P"},
       "baudlift: --image: no folder \\\\x1B]0;T\\x07\\x9B\\xFF\n",
       66,
       // Windows hands the program the byte that is no UTF-8 as U+FFFD.
       "baudlift: --image: no folder \\\\x1B]0;T\\x07\\x9B\xEF\xBF\xBD\n"},
      {{"--\x1B[2J", "/P"}, "baudlift: --\\x1B[2J: unknown option\n", 64},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments;
    for (const auto& argument : c.arguments) arguments.push_back(Placed(argument, "", image));
    SCOPED_TRACE(c.expected);
    Launch launch{arguments, ""};
    launch.bothStreams = true;
    const Outcome outcome = Start(launch);
    EXPECT_EQ(outcome.output, host_.windows && c.onWindows ? c.onWindows : c.expected);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
  }
  EXPECT_TRUE(hostfiles::ReadFile(imagePath) == bytes) << "nothing is written";
  unlink(imagePath.c_str());
}

// The name put aside is COMM_ORG.DRV, the file in the way comm_org.drv. The rename must see them
// as one name, even where the file system tells them apart. The patch is then kept as
// BAUDLIFT.DRV, the driver stays as it was, and the run still ends with 0.
void HostRun::ExpectACaseVariantOfTheAsideNameBlocksTheRename() const {
  Put({"comm.drv", fixture::Unpatched(kV3), kFound});
  Put({"comm_org.drv", {7}, kFound});
  const Outcome outcome = Run("/P");
  EXPECT_NE(outcome.output.find(t::OriginalVerdict() + "Already  exist COMM_ORG.DRV !!\r\n" +
                                t::Congratulation()),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.exitCode, 0);
  ExpectFiles({{"BAUDLIFT.DRV", fixture::Patched(kV3), fixture::kVersionTime},
               {"comm.drv", fixture::Unpatched(kV3), kFound},
               {"comm_org.drv", {7}, kFound}});
}

// Files the program must leave alone: read-only ones, as the DOS attribute
// is (to Windows, a file without write permission is read-only), for every
// user; a driver that is not a file, never read; a disk mounted read-only,
// where the run stops at the create as on a write-protected DOS disk. Each
// row's files are as they were afterwards.
void HostRun::ExpectRefusedArrangementsLeftAsTheyWere() const {
  const std::string notFound = "ERROR:  File not found (COMM.DRV)\r\n";
  const std::string dontMake = t::OriginalVerdict() + "ERROR:  Don't Make (BAUDLIFT.DRV)\r\n";
  const fixture::Image driver = fixture::Unpatched(kV3);
  // A driver that is not a file, made once the plain files are in place.
  const auto socketDriver = [](const std::string& path) {
    // It is bind that creates the file of a socket, and closing the descriptor leaves that file in
    // place. The address starts as zeros and the copy stops one byte short, so the path is always
    // terminated.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
           close(fd) == 0;
  };
  // The read-only files are tried as an ordinary user and as root. Root may write a file whatever
  // its permission bits say, so on POSIX the root rows pass only if the program looks at the bits
  // itself and does not wait for the system to refuse.
  const struct {
    const char* what;
    const char* option;
    std::vector<CaseFile> files;
    bool unprivileged;
    bool readOnlyMount;
    std::function<bool(const std::string&)> special;
    std::string expected;
    // Wine takes a file it cannot write for a read-only one: the driver on
    // a read-only disk is refused as a read-only driver is.
    std::string onWindows = "";
  } rows[] = {
      {"read-only driver, ordinary user",
       "/P",
       {{"COMM.DRV", driver, kFound, true}},
       true,
       false,
       nullptr,
       notFound},
      {"read-only driver, root",
       "/P",
       {{"COMM.DRV", driver, kFound, true}},
       false,
       false,
       nullptr,
       notFound},
      {"read-only output, ordinary user",
       "/N",
       {{"BAUDLIFT.DRV", {1}, kFound, true}, {"COMM.DRV", driver, kFound}},
       true,
       false,
       nullptr,
       dontMake},
      {"read-only output, root",
       "/N",
       {{"BAUDLIFT.DRV", {1}, kFound, true}, {"COMM.DRV", driver, kFound}},
       false,
       false,
       nullptr,
       dontMake},
      {"driver a named pipe",
       "/P",
       {},
       false,
       false,
       [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; },
       notFound},
      {"driver a link to a device",
       "/P",
       {},
       false,
       false,
       [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; },
       notFound},
      {"driver a socket", "/P", {}, false, false, socketDriver, notFound},
      {"read-only mount",
       "/P",
       {{"COMM.DRV", driver, kFound}},
       false,
       true,
       nullptr,
       dontMake,
       notFound},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.unprivileged && !host_.hasOrdinaryUser) continue;
    // A small file system in memory is mounted over the case's folder. Mounting needs privileges
    // the test may not have, in which case the row is left out with a note instead of failing.
    if (row.readOnlyMount &&
        mount("tmpfs", directory_.c_str(), "tmpfs", 0, "size=1m,mode=0777") != 0) {
      printf("read-only mount: %s, row left out\n", strerror(errno));
      continue;
    }
    for (const auto& file : row.files) Put(file);
    // Taken before the special driver is made, just as the list afterwards is taken once it is
    // gone, so the two lists compare the plain files only.
    const auto before = Files();
    if (row.readOnlyMount) {
      // Only now is the mount made read-only: the files had to be written to it first.
      EXPECT_EQ(mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }
    if (row.special) {
      EXPECT_TRUE(row.special(Path("COMM.DRV"))) << strerror(errno);
    }
    struct stat made = {};
    // lstat looks at the link itself and not at the device behind it. The mode kept here is
    // compared after the run, to show that pipe, link or socket is still what it was.
    lstat(Path("COMM.DRV").c_str(), &made);
    Launch launch{{row.option}, ""};
    launch.unprivileged = row.unprivileged;
    // Should the driver be read after all, the wait on it ends.
    launch.killAfterSeconds = 20;
    const Outcome outcome = Start(launch);
    const std::string& expected =
        host_.windows && !row.onWindows.empty() ? row.onWindows : row.expected;
    EXPECT_EQ(outcome.output,
              t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) + expected);
    EXPECT_EQ(outcome.exitCode, 1);
    if (row.special) {
      struct stat left = {};
      EXPECT_EQ(lstat(Path("COMM.DRV").c_str(), &left), 0);
      EXPECT_EQ(left.st_mode, made.st_mode);
      // Removed before the folder is listed again, so that `after` holds the same kinds of files
      // as `before`.
      unlink(Path("COMM.DRV").c_str());
    }
    const auto after = Files();
    // An expectation, not an assertion, because the unmount below must be reached even when the
    // counts differ. The loop then stops at the shorter list.
    EXPECT_EQ(after.size(), before.size());
    for (size_t k = 0; k < std::min(after.size(), before.size()); ++k) {
      EXPECT_EQ(after[k].name, before[k].name);
      EXPECT_TRUE(after[k].bytes == before[k].bytes) << after[k].name;
      EXPECT_EQ(after[k].stamp, before[k].stamp) << after[k].name;
    }
    // Unmounting drops the files of that row together with their file system; in the other rows
    // they are removed one by one, so that the next row starts with an empty folder.
    if (row.readOnlyMount) {
      EXPECT_EQ(umount(directory_.c_str()), 0);
    } else {
      for (const auto& file : after) unlink(Path(file.name).c_str());
    }
  }
}

// A write beyond the file-size limit: the host's disk-full error on POSIX;
// wine tells it as a general failure (the Windows layer's own table has the
// disk-full codes).
void HostRun::ExpectAWriteBeyondTheLimitLeavesNoOutput() const {
  const struct {
    const char* error;
    int exitCode;
  } byHost[] = {{"101", platform::kErrorShortWrite}, {"162", platform::kErrorGeneralFailure}};
  // Indexed by the flag itself: false takes the first entry, for POSIX, and true the second, for
  // Windows.
  const auto& failed = byHost[host_.windows];
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  Launch launch;
  launch.arguments = {"/P"};
  // Well below the 10480 bytes of the driver, so the output can be created but not written to its
  // end. What was written must be gone afterwards.
  launch.fileSizeLimit = 4096;
  const Outcome outcome = Start(launch);
  EXPECT_EQ(outcome.output, t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                t::OriginalVerdict() + "Runtime error " + failed.error +
                                " at 0001:0445.\r\n");
  EXPECT_EQ(outcome.exitCode, failed.exitCode);
  ExpectFiles({{"COMM.DRV", fixture::Unpatched(kV3), kFound}});
  // With standard error beside it: after the DOS line, the system's words
  // for the failure (Linux's strerror; wine's own texts vary).
  launch.bothStreams = true;
  // The same run again, on what the first one left; it can only give the same transcript if that
  // one changed nothing.
  const Outcome told = Start(launch);
  const std::string words = "baudlift: the system's error: ";
  // The free space may change between the two runs, so it is taken out of both before one is
  // looked for at the start of the other.
  const std::string transcript = judge::WithoutFreeSpace(outcome.output);
  const std::string both = judge::WithoutFreeSpace(told.output);
  ASSERT_TRUE(both.starts_with(transcript)) << both;
  const std::string after = both.substr(transcript.size());
  if (host_.windows) {
    EXPECT_TRUE(after.starts_with(words) && after.ends_with("\n")) << after;
  } else {
    EXPECT_EQ(after, words + "File too large\n");
  }
  ExpectFiles({{"COMM.DRV", fixture::Unpatched(kV3), kFound}});
}

void HostRun::ExpectAFullConsoleIsAShortWrite() const {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  Launch launch;
  launch.arguments = {"/N"};
  // Linux refuses each write to /dev/full as if the disk were full. The program thus has nowhere
  // to print its error, and the exit code is all that tells of it. The files show that it stopped
  // before creating an output.
  launch.standardOutput = "/dev/full";
  const Outcome outcome = Start(launch);
  EXPECT_EQ(outcome.exitCode, platform::kErrorShortWrite);
  ExpectFiles({{"COMM.DRV", fixture::Unpatched(kV3), kFound}});
}

void HostRun::ExpectAConsoleThatGoesAwayIsAWriteFault() const {
  Launch launch;
  launch.arguments = {"/?"};
  launch.outputGone = true;
  const Outcome outcome = Start(launch);
  // On POSIX a write to a pipe that nobody reads raises SIGPIPE, which ends a process by default.
  // Signal 0 shows that the program lived on to meet the error and chose its own exit code.
  EXPECT_EQ(outcome.signal, 0) << "ended by a signal";
  EXPECT_EQ(outcome.exitCode, platform::kErrorWriteFault);
  ExpectFiles({});
}

// An output name that is a link, or the very file COMM.DRV leads to, in any
// case of its name: nothing is created over it, nothing changes. Under wine
// a link of the host's file system is no reparse point but the file it
// leads to: what stands for a link there is the identity of that file, and
// the number of its names.
void HostRun::ExpectNoFileCreatedOverALinkNorOverTheDriver() const {
  const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p'};
  // Each option with the file it creates and the state the driver must be in to get that far: /N
  // and /P make BAUDLIFT.DRV from an unpatched driver, /R and /B make COMM_ORG.DRV from a patched
  // one.
  const struct {
    const char* option;
    const char* output;
    bool patched;
  } runs[] = {{"/N", "BAUDLIFT.DRV", false},
              {"/P", "BAUDLIFT.DRV", false},
              {"/R", "COMM_ORG.DRV", true},
              {"/B", "COMM_ORG.DRV", true}};
  // In the first two the output's name is a link that leads out of the folder, to a file or to
  // nothing. In the next two it is the driver itself, by a symbolic or a hard link. In the last
  // two COMM.DRV is the link and the output's name holds the driver, so that creating the output
  // would empty the file being read.
  enum class Shape {
    kLinkOutside,
    kDanglingOutside,
    kLinkToDriver,
    kHardLinkToDriver,
    kDriverLinksToIt,
    kDriverLinksToItInLowerCase,
  };
  const struct {
    Shape shape;
    bool onWindows;  // wine shows a link to a file as that file: an output that exists
  } shapes[] = {{Shape::kLinkOutside, false},    {Shape::kDanglingOutside, true},
                {Shape::kLinkToDriver, true},    {Shape::kHardLinkToDriver, true},
                {Shape::kDriverLinksToIt, true}, {Shape::kDriverLinksToItInLowerCase, true}};
  for (const auto& run : runs) {
    for (const auto& [shape, onWindows] : shapes) {
      if (host_.windows && !onWindows) continue;
      SCOPED_TRACE(std::string(run.option) + " shape " + std::to_string(static_cast<int>(shape)));
      // Made anew for each shape, so its destructor removes the outside file before the next one
      // looks whether anything was created there.
      const Outside outside(directory_);
      if (shape == Shape::kLinkOutside) {
        hostfiles::WriteFile(outside.path(), std::string(precious.begin(), precious.end()));
        hostfiles::SetStamp(outside.path(), kFound);
      }
      const fixture::Image driver = run.patched ? fixture::Patched(kV3) : fixture::Unpatched(kV3);
      const bool driverLinks =
          shape == Shape::kDriverLinksToIt || shape == Shape::kDriverLinksToItInLowerCase;
      // The plain file that holds the driver.
      std::string held = "COMM.DRV";
      if (driverLinks) {
        // The driver's bytes go under the output's name, in lower case for the last shape: the
        // program asks for BAUDLIFT.DRV, the folder holds baudlift.drv, and the two must be seen
        // as the same file.
        held = run.output;
        if (shape == Shape::kDriverLinksToItInLowerCase) {
          std::transform(held.begin(), held.end(), held.begin(),
                         [](char c) { return std::tolower(c); });
        }
        // The link may be made before the file it names, which the Put below writes. Its target is
        // a bare name and is looked up in the link's own folder.
        ASSERT_EQ(symlink(held.c_str(), Path("COMM.DRV").c_str()), 0);
      }
      Put({held, driver, kFound});
      const std::string output = Path(run.output);
      switch (shape) {
        // Both make the same link; they differ only in whether the outside file was written above.
        case Shape::kLinkOutside:
        case Shape::kDanglingOutside:
          ASSERT_EQ(symlink(outside.FromInside().c_str(), output.c_str()), 0);
          break;
        case Shape::kLinkToDriver:
          ASSERT_EQ(symlink("COMM.DRV", output.c_str()), 0);
          break;
        case Shape::kHardLinkToDriver:
          // A hard link is a second name of one file, with no link to be seen in its type; only
          // the file's identity can give it away.
          ASSERT_EQ(link(Path("COMM.DRV").c_str(), output.c_str()), 0);
          break;
        case Shape::kDriverLinksToIt:
        case Shape::kDriverLinksToItInLowerCase:
          break;
      }
      const Outcome outcome = Run(run.option);
      // The banner has two forms, and the one for /R differs from that of the other options, told
      // here by the option's letter.
      EXPECT_EQ(outcome.output, t::Banner(run.option[1] != 'R') +
                                    t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                    (run.patched ? t::PatchedVerdict() : t::OriginalVerdict()) +
                                    "ERROR:  Don't Make (" + run.output + ")\r\n");
      EXPECT_EQ(outcome.exitCode, 1);
      struct stat status;
      // The file that holds the driver must still be a plain file with its bytes and its stamp,
      // under whichever name it lies.
      ASSERT_EQ(lstat(Path(held).c_str(), &status), 0);
      EXPECT_TRUE(S_ISREG(status.st_mode));
      EXPECT_TRUE(hostfiles::ReadFile(Path(held)) == std::string(driver.begin(), driver.end()));
      EXPECT_EQ(hostfiles::TimeToStamp(status.st_mtime), kFound);
      ASSERT_EQ(lstat(Path("COMM.DRV").c_str(), &status), 0);
      EXPECT_EQ(S_ISLNK(status.st_mode), driverLinks);
      if (!driverLinks) {
        ASSERT_EQ(lstat(output.c_str(), &status), 0) << "the link is kept";
        // The output's name is still a symbolic link in the first three shapes; the hard link
        // shows as a regular file.
        EXPECT_EQ(S_ISLNK(status.st_mode), shape != Shape::kHardLinkToDriver);
      }
      if (shape == Shape::kLinkOutside) {
        EXPECT_EQ(hostfiles::ReadFile(outside.path()), "keep");
        EXPECT_EQ(lstat(outside.path().c_str(), &status), 0);
        EXPECT_EQ(hostfiles::TimeToStamp(status.st_mtime), kFound);
      } else {
        // Where the link led to nothing, a create that followed it would have made this file.
        EXPECT_NE(access(outside.path().c_str(), F_OK), 0) << "nothing made outside";
      }
      // Each shape lays out exactly two names, the driver and the output; a third would be
      // something the program made.
      EXPECT_EQ(Files().size(), 2u);
      Clear();
    }
  }
}

// On POSIX the link itself is renamed aside and the file it leads to is
// untouched; under wine the link is the file it leads to, and the rename
// moves that file aside. Either way no byte of the driver is lost.
void HostRun::ExpectADriverThatIsALinkIsReadThroughIt() const {
  // The driver lies outside the folder and COMM.DRV only leads to it. After /P, COMM.DRV must be a
  // plain patched file and COMM_ORG.DRV must give the driver's old bytes, whether it is a link or
  // a file by then.
  const Outside outside(directory_);
  const fixture::Image driver = fixture::Unpatched(kV3);
  const std::string driverBytes(driver.begin(), driver.end());
  hostfiles::WriteFile(outside.path(), driverBytes);
  hostfiles::SetStamp(outside.path(), kFound);
  ASSERT_EQ(symlink(outside.FromInside().c_str(), Path("COMM.DRV").c_str()), 0);
  const Outcome outcome = Run("/P");
  EXPECT_NE(outcome.output.find(t::Congratulation()), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.exitCode, 0);
  struct stat status;
  ASSERT_EQ(lstat(Path("COMM.DRV").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  const fixture::Image patched = fixture::Patched(kV3);
  EXPECT_TRUE(hostfiles::ReadFile(Path("COMM.DRV")) == std::string(patched.begin(), patched.end()));
  EXPECT_TRUE(hostfiles::ReadFile(Path("COMM_ORG.DRV")) == driverBytes);
  const std::string left = hostfiles::ReadFile(outside.path());
  if (host_.windows) {
    // Under wine the outside name may have lost its file to the rename, which then reads as empty;
    // COMM_ORG.DRV was already found to hold the bytes.
    EXPECT_TRUE(left.empty() || left == driverBytes);
  } else {
    // readlink adds no terminator; the zeroed array and the size less one supply it. The target
    // must be unchanged: it is relative and still holds, as the link was renamed within its
    // folder.
    char target[256] = {};
    ASSERT_GT(readlink(Path("COMM_ORG.DRV").c_str(), target, sizeof(target) - 1), 0);
    EXPECT_EQ(target, outside.FromInside());
    EXPECT_TRUE(left == driverBytes);
    ASSERT_EQ(stat(outside.path().c_str(), &status), 0);
    EXPECT_EQ(hostfiles::TimeToStamp(status.st_mtime), kFound);
  }
}

void HostRun::ExpectTheSizeOfAHugeDriverToldInFull() const {
  const int fd = open(Path("COMM.DRV").c_str(), O_CREAT | O_WRONLY, 0666);
  ASSERT_GE(fd, 0);
  // 4294967296 + 10480 = 4294977776. The low 32 bits alone are 10480, the size of a known driver,
  // so a length cut to 32 bits would pass for one; the full number in the message shows that it
  // was not cut.
  const off_t size = (off_t{1} << 32) + 10480;
  // Sets the length without writing data, so on file systems with sparse files the four gigabytes
  // take almost no space.
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  const Outcome outcome = Run("/P");
  EXPECT_EQ(outcome.output, t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                "ERROR:  File Size (COMM.DRV 4294977776)\r\n");
  EXPECT_EQ(outcome.exitCode, 1);
  struct stat status;
  ASSERT_EQ(stat(Path("COMM.DRV").c_str(), &status), 0);
  EXPECT_EQ(status.st_size, size);
  // Removed before ExpectFiles, which lists the folder together with the files' bytes and would
  // have to read all of it.
  unlink(Path("COMM.DRV").c_str());
  ExpectFiles({});
}

// A drop onto the program: one argument naming a disk image, a folder or a
// driver file. The menu shows what is there; after it, each key's run is
// the run of its DOS option on the command line: the same transcript, exit
// code and files. Q and Esc end the program with nothing done.
void HostRun::ExpectADropRunsTheOptionItsKeyChooses() const {
  enum class Dropped { kImage, kFolder, kDriver };
  // The keys come in both cases, as either must be taken. `patchedBefore` gives the driver the
  // state its option needs: /B and /R have something to undo only in a patched one. The two keys
  // that quit are tried with one state each, which also covers both states' menus.
  const struct {
    const char* key;
    const char* option;  // nullptr: nothing is run
    bool patchedBefore;
    const char* done;  // the run's last line
  } keys[] = {{"p", "/P", false, "Congratulation"},
              {"N", "/N", false, "Congratulation"},
              {"b", "/B", true, "RePatch Up Ok"},
              {"R", "/R", true, "RePatch Up Ok"},
              {"q", nullptr, true, ""},
              {"\x1b", nullptr, false, ""}};
  const std::string prompt = "Press P, N, B, R or Q: ";
  for (const Dropped dropped : {Dropped::kImage, Dropped::kFolder, Dropped::kDriver}) {
    for (const auto& k : keys) {
      const char* kind = dropped == Dropped::kImage    ? "image"
                         : dropped == Dropped::kFolder ? "folder"
                                                       : "driver";
      SCOPED_TRACE(std::string(kind) + " key " + (k.option ? k.option : "quit"));
      const fixture::Image driver =
          k.patchedBefore ? fixture::Patched(kV3) : fixture::Unpatched(kV3);
      // Two places alike: one for the drop, one for the command line.
      std::string places[2];
      // `places` are the names handed to the program, `paths` those under which the test reaches
      // the same places.
      std::string paths[2];
      for (int i = 0; i < 2; ++i) {
        const std::string name =
            std::string(i == 0 ? "DROP" : "LINE") + (dropped == Dropped::kImage ? ".IMG" : "");
        places[i] = host_.placesInside ? name : directory_ + "-" + name;
        const std::string& path = paths[i] = host_.placesInside ? Path(name) : places[i];
        if (dropped == Dropped::kImage) {
          if (i == 0) MakeFloppy(path, driver);
          // The second image is a copy of the first, not one made anew, because the whole images
          // are compared at the end and must start out equal in every byte.
          if (i == 1) hostfiles::WriteFile(path, hostfiles::ReadFile(paths[0]));
        } else {
          hostfiles::MakeFolder(path);
          hostfiles::WriteFile(path + "/COMM.DRV", std::string(driver.begin(), driver.end()));
          // Both folders get the same stamp on the driver; the stamps of what the runs leave are
          // compared later.
          hostfiles::SetStamp(path + "/COMM.DRV", kFound);
        }
      }
      const char separator = host_.windows ? '\\' : '/';
      const std::string argument =
          dropped == Dropped::kDriver ? places[0] + separator + "COMM.DRV" : places[0];
      // The argument alone makes this a drop; the key is the child's input, waiting for the
      // prompt.
      const Outcome drop = Start({{argument}, k.key});
      const std::string& ofPlace = paths[0];
      const std::string& ofLine = paths[1];

      // The menu: what was found, then the keys.
      const size_t asked = drop.output.find(prompt);
      ASSERT_NE(asked, std::string::npos) << drop.output;
      std::string menu = drop.output.substr(0, asked);
      // Taking out the returns lets one expected text serve Windows and POSIX.
      menu.erase(std::remove(menu.begin(), menu.end(), '\r'), menu.end());
      const std::string where =
          dropped == Dropped::kImage
              ? "  disk image  " + places[0] + "\n  folder      \\WINDOWS\\SYSTEM\n"
              : "  folder      " + places[0] + "\n";
      const std::string state = k.patchedBefore ? "patched by BAUDLIFT: B or R undoes it"
                                                : "not patched: P or N patches it";
      EXPECT_TRUE(menu.starts_with("baudlift works on:\n" + where + "  COMM.DRV    " +
                                   std::to_string(driver.size()) + " bytes, " + state + "\n"))
          << menu;
      // After the key's echo and an empty line, the run.
      size_t at = drop.output.find('\n', asked);
      ASSERT_NE(at, std::string::npos) << drop.output;
      at = drop.output.find('\n', at + 1);
      ASSERT_NE(at, std::string::npos) << drop.output;
      const std::string afterMenu = drop.output.substr(at + 1);

      if (k.option == nullptr) {
        EXPECT_EQ(afterMenu, "");
        EXPECT_EQ(drop.exitCode, 0);
      } else {
        const std::vector<std::string> line =
            dropped == Dropped::kImage ? std::vector<std::string>{"--image", places[1], k.option}
                                       : std::vector<std::string>{"--in", places[1], k.option};
        const Outcome typed = Start({line, ""});
        // Two runs in two places may print different free space, so it is left out of both texts.
        // The check for the last line below guards against two runs that agree because both
        // failed.
        EXPECT_EQ(judge::WithoutFreeSpace(afterMenu), judge::WithoutFreeSpace(typed.output));
        EXPECT_EQ(drop.exitCode, typed.exitCode);
        EXPECT_NE(afterMenu.find(k.done), std::string::npos) << afterMenu;
      }
      // The files left: the same as the command line's, or, after a quit,
      // those the drop found.
      if (dropped == Dropped::kImage) {
        // After a quit nothing was run on the second place either, so it still is what the first
        // was before the drop, and equality shows that the drop changed nothing.
        EXPECT_TRUE(hostfiles::ReadFile(ofPlace) == hostfiles::ReadFile(ofLine))
            << "the images differ";
      } else {
        const auto left = hostfiles::FilesIn(ofPlace);
        const auto expected = hostfiles::FilesIn(ofLine);
        ASSERT_EQ(left.size(), expected.size());
        for (size_t i = 0; i < left.size(); ++i) {
          EXPECT_EQ(left[i].name, expected[i].name);
          EXPECT_TRUE(left[i].bytes == expected[i].bytes) << left[i].name;
          EXPECT_EQ(left[i].stamp, expected[i].stamp) << left[i].name;
        }
      }
      // Both places are used again under the same names by the next key, so each round must clear
      // them away.
      for (const std::string& place : {ofPlace, ofLine}) {
        if (dropped == Dropped::kImage) {
          unlink(place.c_str());
        } else {
          hostfiles::RemoveTree(place);
        }
      }
    }
  }
}

namespace {

// A line of the host programs' table, in English or in Japanese.
std::string Line(platform::HostLine line, bool japanese = false) {
  const platform::HostLineText& text = platform::kHostLines[static_cast<int>(line)];
  return japanese ? text.japanese : text.english;
}

// The menu's screen up to its prompt, without the CRs of a Windows console.
std::string Screen(const std::string& output) {
  std::string screen = output;
  screen.erase(std::remove(screen.begin(), screen.end(), '\r'), screen.end());
  return screen;
}

}  // namespace

// Drops and arguments at the edges, each answered in one way: "/" is the
// DOS option; names from the host and from inside an image are text in
// the menu; several files, a file that is no image, get one line naming
// why; a folder or an image without COMM.DRV shows why and offers only Q;
// a driver's name in any case is a driver; a partitioned image's line
// names its partition. Nothing is written by any of them.
void HostRun::ExpectDropsAndArgumentsAnsweredAsTheyAre() const {
  using platform::HostLine;
  const char separator = host_.windows ? '\\' : '/';
  const auto place = [this](const std::string& name) {
    return std::pair{host_.placesInside ? name : directory_ + "-" + name,
                     host_.placesInside ? Path(name) : directory_ + "-" + name};
  };
  const auto drop = [this](const std::vector<std::string>& arguments, const std::string& input) {
    Launch launch{arguments, input};
    launch.bothStreams = true;
    return Start(launch);
  };
  const std::string driverLine = Line(HostLine::kMenuDriver) + std::to_string(kV3.size) +
                                 Line(HostLine::kMenuBytes) + Line(HostLine::kDriverUnpatched);
  const std::string keys = Line(HostLine::kMenuKeys) + "\n\n";
  const std::string quitOnly = Line(HostLine::kMenuQuitOnly) + "\n\n";
  const fixture::Image found = fixture::Unpatched(kV3);

  // "/" alone: the DOS program's answer, no menu.
  const Outcome slash = drop({"/"}, "");
  EXPECT_TRUE(slash.output.starts_with(t::Banner(true))) << slash.output;
  EXPECT_EQ(slash.output.find(Line(HostLine::kWorksOn)), std::string::npos) << slash.output;

  // A host folder and an image named with ESC, BEL and a lone 9Bh, shown as
  // text. Wine gives no Windows name to a host name with control
  // characters, so only Linux has these.
  if (!host_.windows) {
    const std::string odd = "D\x1B]0;T\x07\x1B[31mR\x9B";
    const std::string shown = "D\\x1B]0;T\\x07\\x1B[31mR\\x9B";
    const auto [folder, folderPath] = place(odd);
    hostfiles::MakeFolder(folderPath);
    hostfiles::WriteFile(folderPath + "/COMM.DRV", std::string(found.begin(), found.end()));
    const Outcome ofFolder = drop({folder}, "");
    EXPECT_EQ(ofFolder.output, Line(HostLine::kWorksOn) + Line(HostLine::kMenuFolder) + directory_ +
                                   "-" + shown + "\n" + driverLine + keys)
        << ofFolder.output;
    hostfiles::RemoveTree(folderPath);
    const auto [image, imagePath] = place(odd + ".IMG");
    // Made under a plain name: mtools takes no such name.
    const std::string plain = directory_ + "-PLAIN.IMG";
    MakeFloppy(plain);
    ASSERT_EQ(rename(plain.c_str(), imagePath.c_str()), 0);
    const Outcome ofImage = drop({image}, "");
    EXPECT_EQ(ofImage.output, Line(HostLine::kWorksOn) + Line(HostLine::kMenuImage) + directory_ +
                                  "-" + shown + ".IMG\n" + Line(HostLine::kMenuFolder) +
                                  "\\WINDOWS\\SYSTEM\n" + driverLine + keys)
        << ofImage.output;
    unlink(imagePath.c_str());
  }

  // A folder inside the image named with ESC, BEL and 9Bh.
  const auto [image, imagePath] = place("ODD.IMG");
  MakeFloppy(imagePath);
  std::string bytes = hostfiles::ReadFile(imagePath);
  bytes.replace(bytes.find("WINDOWS    "), 11, "W\x9B\x1B[2J\x07X   ", 11);
  hostfiles::WriteFile(imagePath, bytes);
  const Outcome inImage = drop({image}, "");
  EXPECT_EQ(Screen(inImage.output), Line(HostLine::kWorksOn) + Line(HostLine::kMenuImage) + image +
                                        "\n" + Line(HostLine::kMenuFolder) +
                                        "\\W\\x9B\\x1B[2J\\x07X\\SYSTEM\n" + driverLine + keys);
  EXPECT_TRUE(hostfiles::ReadFile(imagePath) == bytes) << "the image is as it was";

  // Two files at once; a file that is no image, named.
  const auto [other, otherPath] = place("OTHER.IMG");
  hostfiles::WriteFile(otherPath, bytes);
  const Outcome two = drop({image, other}, "");
  EXPECT_EQ(Screen(two.output), "baudlift: " + Line(HostLine::kOneAtATime) + "\n");
  EXPECT_EQ(two.exitCode, 64);
  unlink(otherPath.c_str());
  unlink(imagePath.c_str());
  const auto [notes, notesPath] = place("NOTES.TXT");
  hostfiles::WriteFile(notesPath, std::string(4096, 'n'));
  const Outcome noImage = drop({notes}, "");
  EXPECT_EQ(Screen(noImage.output),
            "baudlift: " + notes + ": neither a disk image nor a FAT volume\n");
  EXPECT_EQ(noImage.exitCode, 65);
  unlink(notesPath.c_str());

  // A folder and an image without COMM.DRV: only Q, and P does nothing.
  const auto [empty, emptyPath] = place("EMPTY");
  hostfiles::MakeFolder(emptyPath);
  const Outcome noDriver = drop({empty}, "P");
  EXPECT_EQ(Screen(noDriver.output), Line(HostLine::kWorksOn) + Line(HostLine::kMenuFolder) +
                                         empty + "\n" + Line(HostLine::kMenuDriver) +
                                         Line(HostLine::kDriverMissing) + quitOnly);
  EXPECT_EQ(noDriver.exitCode, 0);
  EXPECT_TRUE(hostfiles::FilesIn(emptyPath).empty());
  const auto [bare, barePath] = place("BARE.IMG");
  const imagebuilder::DiskLayout floppy = {"floppy", imagebuilder::Container::kFloppy144};
  std::string error;
  EXPECT_TRUE(imagebuilder::FormatVolume(floppy, barePath, &error)) << error;
  const Outcome noDriverInside = drop({bare}, "P");
  EXPECT_EQ(Screen(noDriverInside.output), Line(HostLine::kWorksOn) + Line(HostLine::kMenuImage) +
                                               bare + "\n  no COMM.DRV on the disk\n" + quitOnly);
  EXPECT_EQ(noDriverInside.exitCode, 0);
  unlink(barePath.c_str());

  // A driver's name in small letters is a driver, its folder worked in.
  hostfiles::WriteFile(emptyPath + "/comm.drv", std::string(found.begin(), found.end()));
  const Outcome small = drop({empty + separator + "comm.drv"}, "");
  EXPECT_EQ(Screen(small.output), Line(HostLine::kWorksOn) + Line(HostLine::kMenuFolder) + empty +
                                      "\n" + driverLine + keys);
  EXPECT_EQ(hostfiles::FilesIn(emptyPath).size(), 1u);
  hostfiles::RemoveTree(emptyPath);

  // A partitioned disk: the line names the partition the driver is on.
  const auto [disk, diskPath] = place("DISK.HDI");
  const imagebuilder::DiskLayout hdi = {"hdi", imagebuilder::Container::kHdi};
  const std::string volume = diskPath + ".volume";
  const std::string driver = diskPath + ".COMM.DRV";
  hostfiles::WriteFile(driver, std::string(found.begin(), found.end()));
  EXPECT_TRUE(imagebuilder::FormatVolume(hdi, volume, &error)) << error;
  EXPECT_EQ(childprocess::Run({"mmd", "-i", volume, "::/WINDOWS", "::/WINDOWS/SYSTEM"}), 0);
  EXPECT_EQ(childprocess::Run({"mcopy", "-i", volume, driver, "::/WINDOWS/SYSTEM/COMM.DRV"}), 0);
  EXPECT_TRUE(imagebuilder::WrapVolume(hdi, volume, diskPath, &error)) << error;
  unlink(volume.c_str());
  unlink(driver.c_str());
  const Outcome partitioned = drop({disk}, "");
  EXPECT_EQ(Screen(partitioned.output), Line(HostLine::kWorksOn) + Line(HostLine::kMenuImage) +
                                            disk + Line(HostLine::kMenuPartition) + "1\n" +
                                            Line(HostLine::kMenuFolder) + "\\WINDOWS\\SYSTEM\n" +
                                            driverLine + keys);
  unlink(diskPath.c_str());
  ExpectFiles({});
}

// The menu in Japanese for a Japanese user (LANG, or BAUDLIFT_LANG=ja),
// in English where BAUDLIFT_LANG=en says so; the DOS transcript after it
// is never translated. BAUDLIFT_REPORT_DIR, when set, keeps the Japanese
// screen there.
void HostRun::ExpectTheMenuInJapanese() const {
  using platform::HostLine;
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  const auto menu = [](bool japanese) {
    return Line(HostLine::kWorksOn, japanese) + Line(HostLine::kMenuFolder, japanese) + "." + "\n" +
           Line(HostLine::kMenuDriver, japanese) + std::to_string(kV3.size) +
           Line(HostLine::kMenuBytes, japanese) + Line(HostLine::kDriverUnpatched, japanese) +
           Line(HostLine::kMenuKeys, japanese) + "N\n\n";
  };
  // Wine takes the user's language of its screens from LC_ALL where the
  // system has no Japanese locale installed; LANG alone it leaves English.
  const char* userLanguage = host_.windows ? "LC_ALL" : "LANG";
  const struct {
    std::vector<std::pair<std::string, std::string>> environment;
    bool japanese;
  } rows[] = {
      {{{userLanguage, "ja_JP.UTF-8"}}, true},
      {{{"LANG", "C.UTF-8"}, {"BAUDLIFT_LANG", "ja"}}, true},
      {{{"LANG", "ja_JP.UTF-8"}, {"BAUDLIFT_LANG", "en"}}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.environment.back().first + "=" + row.environment.back().second);
    Launch launch{{"."}, "n"};
    launch.environment = row.environment;
    const Outcome outcome = Start(launch);
    const std::string screen = Screen(outcome.output);
    EXPECT_TRUE(screen.starts_with(menu(row.japanese))) << screen;
    const std::string run = screen.substr(std::min(screen.size(), menu(row.japanese).size()));
    EXPECT_TRUE(run.starts_with(t::Banner(true).substr(0, 20))) << run;
    EXPECT_EQ(outcome.exitCode, 0);
    const char* report = getenv("BAUDLIFT_REPORT_DIR");
    if (row.japanese && report != nullptr && row.environment.size() == 1) {
      hostfiles::WriteFile(
          std::string(report) + "/drop-menu-ja-" + (host_.windows ? "wine" : "linux") + ".txt",
          screen);
    }
    Clear();
    Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  }
}

const std::vector<HostCase>& HostRun::Cases() {
  static const std::vector<HostCase> cases = {
      {"HelpTranscripts", &HostRun::ExpectHelpTranscripts},
      {"HostOptions", &HostRun::ExpectHostOptions},
      {"NamesShownAsText", &HostRun::ExpectNamesShownAsText},
      {"ACaseVariantOfTheAsideNameBlocksTheRename",
       &HostRun::ExpectACaseVariantOfTheAsideNameBlocksTheRename},
      {"ArrangementsThatAreRefusedAndLeftAsTheyWere",
       &HostRun::ExpectRefusedArrangementsLeftAsTheyWere},
      {"AWriteBeyondTheLimitLeavesNoOutputAndComDrvUntouched",
       &HostRun::ExpectAWriteBeyondTheLimitLeavesNoOutput},
      {"AFullConsoleIsAShortWrite", &HostRun::ExpectAFullConsoleIsAShortWrite},
      {"AConsoleThatGoesAwayIsAWriteFault", &HostRun::ExpectAConsoleThatGoesAwayIsAWriteFault},
      {"NoFileIsCreatedOverALinkNorOverTheDriver",
       &HostRun::ExpectNoFileCreatedOverALinkNorOverTheDriver},
      {"ADriverThatIsALinkIsReadThroughIt", &HostRun::ExpectADriverThatIsALinkIsReadThroughIt},
      {"TheSizeOfAHugeDriverIsToldInFull", &HostRun::ExpectTheSizeOfAHugeDriverToldInFull},
      {"ADropRunsTheOptionItsKeyChooses", &HostRun::ExpectADropRunsTheOptionItsKeyChooses},
      {"DropsAndArgumentsAnsweredAsTheyAre", &HostRun::ExpectDropsAndArgumentsAnsweredAsTheyAre},
      {"TheMenuInJapanese", &HostRun::ExpectTheMenuInJapanese},
  };
  return cases;
}

std::string BrokenAtThePrompt() {
  // The transcript is cut right behind the first appearance of this text, so it holds the banner
  // and the help up to the first prompt, and then only the escape sequence added to it.
  const std::string prompt = "More Help *";
  return t::Banner(true) + t::HelpPages().substr(0, t::HelpPages().find(prompt) + prompt.size()) +
         "\x1b[>5l";
}

const std::vector<KeyAtThePrompt>& KeysAtThePrompt() {
  // One key press may arrive as several bytes: ESC O P is three, ESC [ 1 1 ~ five. Such a sequence
  // has to be taken as a single key, or its remaining bytes would be read as further keys. Ctrl-C
  // is the one row with 255.
  static const std::vector<KeyAtThePrompt> keys = {
      {"letter", "q", "q", 0},
      {"function key", "\x1bOP", "", 0},
      {"function key of a VT220", "\x1b[11~", "", 0},
      {"cursor key", "\x1b[A", "", 0},
      {"Ctrl-C", "\x03", "", 255},
  };
  return keys;
}

}  // namespace hostcases
