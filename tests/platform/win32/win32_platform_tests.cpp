// The Windows layer against the current folder, with any of its calls made
// to fail or to answer as a console would through the layer's call table.
// Each case starts from an empty folder; the program prints one line per
// failed check and ends with the number of failures.
#include <stdio.h>

#include <initializer_list>

#include "platform/common/command_tail.h"
#include "platform/platform.h"
#include "platform/win32/image_file.h"
#include "platform/win32/start.h"
#include "support/folder_store_cases.h"
#include "win32_check.h"

namespace {

using platform::FileHandle;
using platform::win32Calls;
using enum platform::DosError;
using wincheck::Content;
using wincheck::Make;
using wincheck::Names;
using Strings = std::vector<std::string>;

// Puts one space after each name, so {"A", "B"} becomes "A B " and an empty list the empty text.
// The order of the names counts in a comparison.
std::string Joined(const Strings& names) {
  std::string text;
  for (const auto& name : names) text += name + " ";
  return text;
}

// On a difference the right side of the || prints the names found and, by the comma operator,
// still yields false, so the check fails with the list shown above it. The argument passes through
// the preprocessor: a list of two names in braces has a bare comma and would need parentheses
// around it.
#define CHECK_NAMES(expected)                      \
  WIN_CHECK(Joined(Names()) == Joined(expected) || \
            (printf("  names: %s\n", Joined(Names()).c_str()), false))

// Declared ahead because Reset and the cases above its body call it.
void Start(std::vector<std::wstring> arguments);
// The exit code `body` ends with, or -1 when it returns.
int ExitOf(void (*body)());

// A fresh layer, as at the start of a run, in an empty folder.
void Reset() {
  // StartWin32 calls through this table, so the fakes of the last case have to be gone before the
  // start, not just after it.
  win32Calls = platform::kSystemWin32Calls;
  Start({L"baudlift"});
  // Start leaves KeepHandler in the table; the second copy takes it out, so a case begins with the
  // system's own calls throughout.
  win32Calls = platform::kSystemWin32Calls;
  wincheck::ClearFolder();
}

// A file time from seconds since 1970, and back.
FILETIME FileTimeOf(long long seconds) {
  // A FILETIME counts steps of 100 ns from 1601, so the 11,644,473,600 seconds between 1601 and
  // 1970 are added before scaling. Second 0 becomes 116,444,736,000,000,000 ticks.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(seconds) + 11'644'473'600ull) * 10'000'000ull;
  // The first cast keeps the low 32 bits, the shift brings down the high ones; the order is that
  // of the fields, low part first.
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

long long SecondsOf(const FILETIME& time) {
  // The high half is widened before the shift, since a shift of a 32-bit value by 32 is undefined.
  const ULONGLONG ticks = static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  // The division drops the part of a second. The subtraction is made on signed numbers, so a
  // moment before 1970 comes out negative instead of huge.
  return static_cast<long long>(ticks / 10'000'000ull) - 11'644'473'600ll;
}

// Asks the system directly and not through win32Calls, so a fake or an injected fault cannot
// colour what the test sees on the disk. A name that cannot be queried gives -1.
long long WrittenSeconds(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(wincheck::Wide(name).c_str(), GetFileExInfoStandard, &data))
    return -1;
  return SecondsOf(data.ftLastWriteTime);
}

void SetWritten(const std::string& name, long long seconds) {
  // The right to write attributes is what SetFileTime needs; the contents are not opened for
  // reading or writing.
  const HANDLE file = ::CreateFileW(wincheck::Wide(name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  // The two null times in the call leave creation and last access as they are; just the time of
  // the last write changes.
  const FILETIME time = FileTimeOf(seconds);
  ::SetFileTime(file, nullptr, nullptr, &time);
  ::CloseHandle(file);
}

// The folder the shared contract runs in, reached behind the layer's back.
const folder_cases::Folder kWin32Folder = {
    .make = Make,
    .content = Content,
    .names = Names,
    .setWritten = SetWritten,
    .written = WrittenSeconds,
};

// Packs a date and time as DOS does: year from 1980 in the top seven bits, then month, day, hour,
// minute and the seconds in steps of two. 13 January 1993, 16:30:00 gives 0x1A2D for the date and
// 0x83C0 for the time, together 0x1A2D83C0. An odd second loses its last unit, so a round trip
// needs even ones.
constexpr uint32_t Stamp(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                               minute << 5 | second / 2);
}

// The flags of every MoveFileExW the layer made.
std::vector<DWORD> moveFlags;

void RenamesWriteThroughAndNeverReplaceANameTakenMeanwhile() {
  // The table holds plain function pointers, so a replacement is a lambda without captures, and
  // what it notes has to go to a variable of the namespace.
  win32Calls.MoveFileExW = [](LPCWSTR from, LPCWSTR to, DWORD flags) -> BOOL {
    moveFlags.push_back(flags);
    return platform::kSystemWin32Calls.MoveFileExW(from, to, flags);
  };
  // The list outlives the case, so it is emptied before the first rename that counts.
  moveFlags.clear();
  Make("comm.drv", "driver");
  Make("comm_org.drv", "kept");
  // The file was made as "comm.drv": the rename has to find it whatever the case of its letters.
  WIN_CHECK_EQ(platform::RenameFile("COMM.DRV", "baudlift.drv"), 0);
  // A name taken between the check and the move is still not replaced.
  win32Calls.GetFileAttributesW = [](LPCWSTR) -> DWORD {
    // Says that no name is taken although COMM_ORG.DRV exists. The refusal below can then come
    // from the move alone, as it does when another program takes the name just after the check.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  };
  // The move fails because its target exists, and that reads as "access denied" in DOS numbers, as
  // the row of ERROR_ALREADY_EXISTS in kErrorRows has it.
  WIN_CHECK_EQ(platform::RenameFile("BAUDLIFT.DRV", "COMM_ORG.DRV"), kErrorAccessDenied);
  WIN_CHECK(Content("comm_org.drv") == "kept");
  // With an empty list the loop below would pass without having compared anything.
  WIN_CHECK(!moveFlags.empty());
  // Compared as a whole and not as a mask: one more flag, such as MOVEFILE_REPLACE_EXISTING, fails
  // the check too.
  for (const DWORD flags : moveFlags)
    WIN_CHECK_EQ(flags, static_cast<DWORD>(MOVEFILE_WRITE_THROUGH));
}

// A folder removed while the run works in it (the system finds no "."):
// the output's close fails, so no run there reports success.
void AFolderThatIsGoneFailsTheOutputsClose() {
  Make("COMM.DRV", "driver");
  FileHandle handle = 0;
  WIN_CHECK_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), 0);
  win32Calls.GetFileAttributesW = [](LPCWSTR name) -> DWORD {
    // Just the question for "." gets the false answer; other names go on to the system, so the
    // close fails for the folder's sake and not for a file's.
    if (lstrcmpW(name, L".") != 0) return platform::kSystemWin32Calls.GetFileAttributesW(name);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  };
  WIN_CHECK_EQ(platform::CloseFile(handle), kErrorFileNotFound);
  win32Calls = platform::kSystemWin32Calls;
}

// Central European time: one hour east of UTC, two from the last Sunday of
// March to the last Sunday of October.
const TIME_ZONE_INFORMATION* CentralEurope() {
  // Built once, on the first call, by a lambda that is called on the spot; later calls return the
  // same object.
  static TIME_ZONE_INFORMATION zone = [] {
    TIME_ZONE_INFORMATION z = {};
    // The bias is in minutes and is what must be added to local time to get UTC, so a zone east of
    // it has a negative one.
    z.Bias = -60;
    // The fields are year, month, day of the week, day, hour. Year 0 makes it a rule for each
    // year, weekday 0 is Sunday, and day 5 means the last such day of the month. The hour is the
    // local time in force before the change: 3 in summer time here, 2 in winter time below.
    z.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    z.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    // Added to Bias while daylight time runs: -60 and -60 give -120, two hours east.
    z.DaylightBias = -60;
    return z;
  }();
  return &zone;
}

// Each stamp written to a file reads back as it was and lands on the
// disk as the given moment in UTC.
struct StampCase {
  // The stamp is local time in the DOS packing of Stamp; `universal` is the same moment in seconds
  // since 1970, UTC.
  uint32_t stamp;
  long long universal;
};

void StampsRoundTrip(std::initializer_list<StampCase> cases) {
  Make("A.DRV", "x");
  FileHandle handle = 0;
  WIN_CHECK_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
  // One file serves all the cases of a list: it is open at the top of each turn, closed before the
  // disk is looked at, and opened again for the next. The close after the loop belongs to the last
  // of these opens.
  for (const auto& c : cases) {
    uint32_t read = 0;
    WIN_CHECK_EQ(platform::WriteFileStamp(handle, c.stamp), 0);
    WIN_CHECK_EQ(platform::ReadFileStamp(handle, &read), 0);
    WIN_CHECK_EQ(read, c.stamp);
    platform::CloseFile(handle);
    // Reading the stamp back cannot show an offset that is wrong in both directions alike, since
    // the two errors cancel. The time on the disk does.
    WIN_CHECK_EQ(WrittenSeconds("A.DRV"), c.universal);
    platform::OpenExistingFile("A.DRV", &handle);
  }
  platform::CloseFile(handle);
}

void StampsTakeTheDaylightOffsetOfTheirOwnDate() {
  // The zone handed in is ignored and Central Europe put in its place, so the result does not hang
  // on the settings of the machine that runs the test.
  win32Calls.SystemTimeToTzSpecificLocalTime = [](const TIME_ZONE_INFORMATION*, const SYSTEMTIME* u,
                                                  LPSYSTEMTIME l) {
    return ::SystemTimeToTzSpecificLocalTime(CentralEurope(), u, l);
  };
  win32Calls.TzSpecificLocalTimeToSystemTime = [](const TIME_ZONE_INFORMATION*, const SYSTEMTIME* l,
                                                  LPSYSTEMTIME u) {
    return ::TzSpecificLocalTimeToSystemTime(CentralEurope(), l, u);
  };
  // The same clock time in winter and in summer: 16:30 less one hour is 15:30, less two hours
  // 14:30. A conversion with today's offset for both would miss one of them by 3600 seconds.
  StampsRoundTrip({
      {Stamp(1993, 1, 13, 16, 30, 0), 726939000},  // 15:30 UTC
      {Stamp(1993, 7, 13, 16, 30, 0), 742573800},  // 14:30 UTC
  });
}

// The rules of the stamp's own year where the system has them by year: in
// 1993 Central Europe left daylight time on the last Sunday of September,
// today on the last Sunday of October, so 10 October 1993 is winter time.
const TIME_ZONE_INFORMATION* CentralEuropeIn(USHORT year) {
  static TIME_ZONE_INFORMATION zone;
  // Each call overwrites the one static zone, so the pointer holds good only until the next call;
  // the fake below copies the contents at once.
  zone = *CentralEurope();
  if (year < 1996) zone.StandardDate = {0, 9, 0, 5, 3, 0, 0, 0};
  return &zone;
}

void StampsTakeTheRulesOfTheirOwnYear() {
  // Answers for whatever year is asked and leaves the dynamic zone aside.
  win32Calls.GetTimeZoneInformationForYear = [](USHORT year, PDYNAMIC_TIME_ZONE_INFORMATION,
                                                LPTIME_ZONE_INFORMATION zone) {
    *zone = *CentralEuropeIn(year);
    return TRUE;
  };
  // The same day and hour in two years. On 10 October 1993 winter time had begun, so 12:00 is
  // 11:00 UTC; in 2021 it began on 31 October, so 12:00 is 10:00 UTC. With today's rules the first
  // would land 3600 seconds too early, at 750247200.
  StampsRoundTrip({
      {Stamp(1993, 10, 10, 12, 0, 0), 750250800},   // 11:00 UTC, winter time
      {Stamp(2021, 10, 10, 12, 0, 0), 1633860000},  // 10:00 UTC, summer time
  });
}

// The program beside this one carries its version and its copyright, as
// Explorer shows them, and a manifest.
void TheProgramCarriesItsVersionAndAManifest() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self, length);
  // Keeps the path up to and including its last separator. With no separator, npos plus 1 wraps to
  // 0 and the bare name is left.
  program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"baudlift.exe";
  DWORD ignored = 0;
  // A missing program or one without version data gives 0 here, and the first check reports it.
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  WIN_CHECK(size > 0);
  std::vector<uint8_t> information(size);
  WIN_CHECK(GetFileVersionInfoW(program.c_str(), 0, size, information.data()));
  // VerQueryValueW hands out pointers into `information`, not copies, so the buffer has to live as
  // long as they are used.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  WIN_CHECK(
      VerQueryValueW(information.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  // The high word is the major and the low word the minor number: 1 and 11 stand for version 1.11,
  // the same as the text checked below.
  WIN_CHECK(fixed != nullptr && fixed->dwFileVersionMS == (1u << 16 | 11u));
  for (const auto& [field, expected] :
       {std::pair{L"ProductVersion", L"1.11"},
        std::pair{L"LegalCopyright", L"Copyright (c) the BAUDLIFT authors. MIT licence."}}) {
    wchar_t* value = nullptr;
    UINT valueSize = 0;
    // The strings lie under a block named by language and code page; the path has to name the pair
    // the resource was built with, or nothing is found.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + field;
    WIN_CHECK(VerQueryValueW(information.data(), path.c_str(), reinterpret_cast<void**>(&value),
                             &valueSize));
    // The null test comes first, as a string must not be built from a null pointer.
    WIN_CHECK(value != nullptr && std::wstring(value) == expected);
  }
  // Loaded as data, the program is mapped for its resources and none of its code runs.
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  WIN_CHECK(module != nullptr);
  // 24 is the resource type of a manifest and 1 the number under which the system looks for that
  // of a program.
  const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  WIN_CHECK(manifest != nullptr);
  if (manifest != nullptr) {
    // The resource is not ended by a zero, so its length comes from SizeofResource. The text is
    // copied before FreeLibrary takes the mapping away.
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
    const std::string xml(text, SizeofResource(module, manifest));
    WIN_CHECK(xml.find("<longPathAware") != std::string::npos);
    WIN_CHECK(xml.find("supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"") !=
              std::string::npos);
  }
  if (module != nullptr) FreeLibrary(module);
}

// The program's own texts reach a console as UTF-16, through WriteConsoleW,
// lines ending in CR LF; a file or a pipe gets their UTF-8 bytes.
std::wstring consoleText;

void TextsReachAConsoleAsUtf16() {
  // Says yes for whatever handle is asked, so the layer takes its outputs for a console even when
  // the test's own output goes to a file.
  win32Calls.GetConsoleMode = [](HANDLE, LPDWORD mode) {
    *mode = 0;
    return TRUE;
  };
  // Two processes at the console: the program and one more, as when it is started from a shell.
  win32Calls.GetConsoleProcessList = [](LPDWORD, DWORD) -> DWORD { return 2; };
  win32Calls.WriteConsoleW = [](HANDLE, const VOID* text, DWORD count, LPDWORD written, LPVOID) {
    // The count is in UTF-16 units and the text need not end in a zero, so exactly `count` units
    // are taken.
    consoleText.append(static_cast<const wchar_t*>(text), count);
    *written = count;
    return TRUE;
  };
  consoleText.clear();
  // The folder does not exist, so the start itself ends the program; ExitOf catches that end and
  // hands back its code.
  const int code = ExitOf([] { Start({L"baudlift", L"--in", L"\u65e5\u672c\u8a9e", L"/N"}); });
  WIN_CHECK_EQ(code, 66);
  const std::wstring lead = L"baudlift: --in \u65e5\u672c\u8a9e: cannot enter the folder: ";
  // Only the two ends of the message are compared; the reason between them is left open.
  WIN_CHECK(consoleText.starts_with(lead) && consoleText.ends_with(L"\r\n"));
  win32Calls = platform::kSystemWin32Calls;
}

// The DOS numbers of the error table: on a read, on a write, elsewhere; the
// numbers without a name are DOS's own, which the system gives as they are
// (156 is the critical seek error, 150 plus 6).
struct ErrorRow {
  DWORD error;
  // The column depends on the call that failed: ReadFile, WriteFile, or one that moves no data,
  // for which SetFilePointerEx stands here.
  uint16_t onRead;
  uint16_t onWrite;
  uint16_t elsewhere;
};
// In most rows the three numbers agree. The two disk-full errors and the three of a pipe are the
// exceptions, and there the write alone differs: ERROR_DISK_FULL is a general failure on a read or
// a seek but a short write on a write.
constexpr ErrorRow kErrorRows[] = {
    {ERROR_FILE_NOT_FOUND, kErrorFileNotFound, kErrorFileNotFound, kErrorFileNotFound},
    {ERROR_PATH_NOT_FOUND, kErrorPathNotFound, kErrorPathNotFound, kErrorPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, kErrorTooManyOpenFiles, kErrorTooManyOpenFiles,
     kErrorTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {ERROR_INVALID_HANDLE, kErrorInvalidHandle, kErrorInvalidHandle, kErrorInvalidHandle},
    {ERROR_WRITE_PROTECT, kErrorWriteProtected, kErrorWriteProtected, kErrorWriteProtected},
    {ERROR_NOT_READY, kErrorDriveNotReady, kErrorDriveNotReady, kErrorDriveNotReady},
    {ERROR_SEEK, 156, 156, 156},
    {ERROR_WRITE_FAULT, kErrorWriteFault, kErrorWriteFault, kErrorWriteFault},
    {ERROR_READ_FAULT, kErrorReadFault, kErrorReadFault, kErrorReadFault},
    {ERROR_GEN_FAILURE, kErrorGeneralFailure, kErrorGeneralFailure, kErrorGeneralFailure},
    {ERROR_SHARING_VIOLATION, 32, 32, 32},
    {ERROR_LOCK_VIOLATION, 33, 33, 33},
    {ERROR_HANDLE_DISK_FULL, 39, kErrorShortWrite, 39},
    {ERROR_INVALID_PARAMETER, 87, 87, 87},
    {ERROR_DISK_FULL, kErrorGeneralFailure, kErrorShortWrite, kErrorGeneralFailure},
    {ERROR_BROKEN_PIPE, kErrorGeneralFailure, kErrorWriteFault, kErrorGeneralFailure},
    {ERROR_NO_DATA, kErrorGeneralFailure, kErrorWriteFault, kErrorGeneralFailure},
    {ERROR_PIPE_NOT_CONNECTED, kErrorGeneralFailure, kErrorWriteFault, kErrorGeneralFailure},
    {ERROR_ALREADY_EXISTS, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied},
    {ERROR_IO_DEVICE, kErrorGeneralFailure, kErrorGeneralFailure, kErrorGeneralFailure},
    {ERROR_NOT_ENOUGH_MEMORY, 8, 8, 8},
    {ERROR_DISK_CORRUPT, kErrorGeneralFailure, kErrorGeneralFailure, kErrorGeneralFailure},
};

void EveryErrorNumberReadsAsDosWouldShowIt() {
  Make("A.DRV", "abc");
  FileHandle handle = 0;
  WIN_CHECK_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
  // Installed after the open, so the handle is a good one and the faults meet just the calls under
  // test.
  wincheck::InstallFaultyCalls(platform::kSystemWin32Calls);
  const int read = wincheck::CallIndex("ReadFile");
  const int write = wincheck::CallIndex("WriteFile");
  const int seek = wincheck::CallIndex("SetFilePointerEx");
  for (const auto& row : kErrorRows) {
    const int before = wincheck::Failures();
    uint8_t buffer[3] = {'x', 'y', 'z'};
    // Starts at a number no failing call may leave behind, so the check for 0 shows that the layer
    // wrote to it.
    uint16_t moved = 7;
    // The three values are the call, which of its next uses fails, and the error it fails with.
    // The fault is armed anew before each check.
    wincheck::Inject({read, 1, row.error});
    WIN_CHECK_EQ(platform::ReadFile(handle, buffer, 3, &moved), row.onRead);
    WIN_CHECK_EQ(moved, 0);
    wincheck::Inject({write, 1, row.error});
    WIN_CHECK_EQ(platform::WriteFile(handle, buffer, 3, &moved), row.onWrite);
    WIN_CHECK_EQ(moved, 0);
    wincheck::Inject({write, 1, row.error});
    // The console text goes out through WriteFile here too, so it is held to the same column as a
    // write to a file.
    WIN_CHECK_EQ(platform::WriteConsole("x", 1), row.onWrite);
    wincheck::Inject({seek, 1, row.error});
    WIN_CHECK_EQ(platform::SeekFile(handle, 0), row.elsewhere);
    // The checks print no row, so the error number is added once something in this turn has
    // failed.
    if (wincheck::Failures() != before) printf("  in the row of error %lu\n", row.error);
  }
  wincheck::Inject({});
  win32Calls = platform::kSystemWin32Calls;
  platform::CloseFile(handle);
}

void AWriteThatStopsShortIsADiskFull() {
  Make("A.DRV", "abcdef");
  FileHandle handle = 0;
  WIN_CHECK_EQ(platform::OpenExistingFile("A.DRV", &handle), 0);
  uint8_t buffer[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  uint16_t moved = 0;
  // A disk that takes part of a write and then is full.
  win32Calls.WriteFile = [](HANDLE file, LPCVOID bytes, DWORD count, LPDWORD put,
                            LPOVERLAPPED) -> BOOL {
    // The first request, for 6 bytes, gets 2 written. The layer then asks for the 4 that remain,
    // which is below 6 and fails as a full disk. So the caller is told of a short write with 2
    // bytes moved.
    if (count < 6) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    return platform::kSystemWin32Calls.WriteFile(file, bytes, 2, put, nullptr);
  };
  // Starts at the end of the file, so the bytes that get through can be told from the old ones.
  WIN_CHECK_EQ(platform::SeekFile(handle, 6), 0);
  WIN_CHECK_EQ(platform::WriteFile(handle, buffer, 6, &moved), kErrorShortWrite);
  WIN_CHECK_EQ(moved, 2);
  // Reports success with nothing written. The layer has to take that as a full disk; trying again
  // until the bytes are gone would never end.
  win32Calls.WriteFile = [](HANDLE, LPCVOID, DWORD, LPDWORD put, LPOVERLAPPED) -> BOOL {
    *put = 0;
    return TRUE;
  };
  WIN_CHECK_EQ(platform::WriteFile(handle, buffer, 6, &moved), kErrorShortWrite);
  WIN_CHECK_EQ(platform::WriteConsole("x", 1), kErrorShortWrite);
  win32Calls = platform::kSystemWin32Calls;
  WIN_CHECK_EQ(platform::CloseFile(handle), 0);
  // The six old bytes and the two that the first fake let through; the second fake wrote none.
  WIN_CHECK(Content("A.DRV") == "abcdefab");
}

// What GetFileInformationByHandle adds to the answer for the next files.
DWORD addedAttributes = 0;
// While set, each file asked about carries the volume and index numbers kept below, and so looks
// like COMM.DRV itself.
bool reportDriversIdentity = false;
BY_HANDLE_FILE_INFORMATION driversIdentity;

BOOL WINAPI ReportedInformation(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  // The system answers first; on a failure its error stays as set, for the layer to read.
  if (!platform::kSystemWin32Calls.GetFileInformationByHandle(file, information)) return FALSE;
  information->dwFileAttributes |= addedAttributes;
  if (reportDriversIdentity) {
    // The volume's serial number and the two halves of the file index together tell whether two
    // names lead to one file.
    information->dwVolumeSerialNumber = driversIdentity.dwVolumeSerialNumber;
    information->nFileIndexHigh = driversIdentity.nFileIndexHigh;
    information->nFileIndexLow = driversIdentity.nFileIndexLow;
  }
  return TRUE;
}

void CreateNeverGoesThroughALinkNorOverAnythingButAPlainFileOfItsOwn() {
  const struct {
    // The text printed when a check fails under this shape; `make` puts the shape in the way once
    // OTHER.TXT and COMM.DRV exist.
    const char* shape;
    void (*make)();
  } cases[] = {
      {"hard link", [] { ::CreateHardLinkW(L"BAUDLIFT.DRV", L"OTHER.TXT", nullptr); }},
      {"folder", [] { ::CreateDirectoryW(L"BAUDLIFT.DRV", nullptr); }},
      {"read-only file",
       [] {
         // Made in lower case while the create asks in capitals: the two are one name to the
         // system.
         Make("baudlift.drv", "precious");
         ::SetFileAttributesW(L"baudlift.drv", FILE_ATTRIBUTE_READONLY);
       }},
      {"reparse point",
       [] {
         Make("BAUDLIFT.DRV", "precious");
         addedAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
       }},
      {"the driver under another name",
       [] {
         Make("BAUDLIFT.DRV", "precious");
         reportDriversIdentity = true;
       }},
  };
  for (const auto& c : cases) {
    const int failuresBefore = wincheck::Failures();
    Reset();
    Make("OTHER.TXT", "precious");
    Make("COMM.DRV", "driver");
    FileHandle driver = 0;
    WIN_CHECK_EQ(platform::OpenExistingFile("COMM.DRV", &driver), 0);
    // The layer still holds the driver here, so this second open has to share reading and writing
    // with it.
    const HANDLE file = ::CreateFileW(L"COMM.DRV", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ::GetFileInformationByHandle(file, &driversIdentity);
    ::CloseHandle(file);
    WIN_CHECK_EQ(platform::CloseFile(driver), 0);
    // Cleared before c.make(), which may set them; the other way round the shape would be lost.
    addedAttributes = 0;
    reportDriversIdentity = false;
    // Comes after the driver was opened and its identity read, so both saw the true answers.
    win32Calls.GetFileInformationByHandle = ReportedInformation;
    c.make();
    // Taken once the shape is in place: a refused create must leave the folder exactly so, with no
    // side file and no changed contents.
    const auto before = wincheck::Files();
    FileHandle handle = 0;
    WIN_CHECK_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), kErrorAccessDenied);
    WIN_CHECK(wincheck::Files() == before);
    // In the hard-link shape this is the same file under its other name, so writing through the
    // link would show here.
    WIN_CHECK(Content("OTHER.TXT") == "precious");
    if (wincheck::Failures() != failuresBefore) printf("  in the shape: %s\n", c.shape);
  }
  addedAttributes = 0;
  reportDriversIdentity = false;
  Reset();
  // A name whose link points nowhere is not created through.
  win32Calls.CreateFileW = [](LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES s,
                              DWORD disposition, DWORD flags, HANDLE pattern) -> HANDLE {
    // The folder is empty, yet making a new file fails because the name exists, while opening it
    // finds nothing. That is how a dangling link behaves.
    if (disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    return platform::kSystemWin32Calls.CreateFileW(name, access, share, s, disposition, flags,
                                                   pattern);
  };
  FileHandle handle = 0;
  // 80 is the system's own "file exists", passed on unchanged.
  WIN_CHECK_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), 80);
  CHECK_NAMES(Strings{});
}

void ACreateThatFailsHalfWayLeavesNothingChanged() {
  Make("BAUDLIFT.DRV", "old");
  wincheck::InstallFaultyCalls(platform::kSystemWin32Calls);
  // The checks of the file in the way, and the making of the side file
  // beside it.
  for (const auto& [call, nth] :
       {std::pair{"GetFileType", 1}, std::pair{"GetFileInformationByHandle", 1},
        std::pair{"FindFirstFileW", 1}, std::pair{"CreateFileW", 2}}) {
    // Each turn names a call and which use of it fails. For CreateFileW it is the second, the
    // making of the side file; the first opens the file in the way.
    const int before = wincheck::Failures();
    wincheck::Inject({wincheck::CallIndex(call), nth, ERROR_GEN_FAILURE});
    FileHandle handle = 0;
    const uint16_t code = platform::CreateFile("BAUDLIFT.DRV", &handle);
    // Either code will do, since the point is that the old file stays whole and alone in the
    // folder.
    WIN_CHECK(code == kErrorGeneralFailure || code == kErrorAccessDenied);
    WIN_CHECK(Content("BAUDLIFT.DRV") == "old");
    CHECK_NAMES(Strings{"BAUDLIFT.DRV"});
    if (wincheck::Failures() != before) printf("  with %s failing\n", call);
  }
  // A file the create made is removed again.
  ::DeleteFileW(L"BAUDLIFT.DRV");
  // Nothing is in the way now, so the first query concerns the file just created. When it fails,
  // the create has to take back its own file.
  wincheck::Inject({wincheck::CallIndex("GetFileInformationByHandle"), 1, ERROR_GEN_FAILURE});
  FileHandle handle = 0;
  WIN_CHECK_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), kErrorGeneralFailure);
  CHECK_NAMES(Strings{});
  wincheck::Inject({});
}

void TheReadOnlyAttributeIsKeptAsDosKeepsIt() {
  Make("COMM.DRV", "driver");
  ::SetFileAttributesW(L"COMM.DRV", FILE_ATTRIBUTE_READONLY);
  FileHandle handle = 0;
  // Unlike on a write-protected disk, there is no second try for reading alone: the attribute
  // refuses the open.
  WIN_CHECK_EQ(platform::OpenExistingFile("comm.drv", &handle), kErrorAccessDenied);
  WIN_CHECK(platform::FileExists("COMM.DRV"));
  // A folder is refused by the system itself.
  ::CreateDirectoryW(L"FOLDER.DRV", nullptr);
  WIN_CHECK_EQ(platform::OpenExistingFile("FOLDER.DRV", &handle), kErrorAccessDenied);
}

// Opens for writing fail as on a write-protected disk.
HANDLE WINAPI WriteProtected(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES s,
                             DWORD disposition, DWORD flags, HANDLE pattern) {
  // Opens that ask just for reading go through, so the layer can still reach the files of such a
  // disk.
  if ((access & GENERIC_WRITE) != 0) {
    SetLastError(ERROR_WRITE_PROTECT);
    return INVALID_HANDLE_VALUE;
  }
  return platform::kSystemWin32Calls.CreateFileW(name, access, share, s, disposition, flags,
                                                 pattern);
}

void OnAWriteProtectedDiskTheDriverIsReadAndTheCreateRefused() {
  Make("COMM.DRV", "driver");
  win32Calls.CreateFileW = WriteProtected;
  FileHandle handle = 0;
  // Can succeed only through an open without GENERIC_WRITE, since the fake refuses the others.
  WIN_CHECK_EQ(platform::OpenExistingFile("COMM.DRV", &handle), 0);
  uint8_t buffer[8];
  uint16_t moved = 0;
  // Asks for 8 bytes of a file of 6: the end of the file is no error, and the count tells how much
  // came.
  WIN_CHECK_EQ(platform::ReadFile(handle, buffer, 8, &moved), 0);
  WIN_CHECK_EQ(moved, 6);
  WIN_CHECK_EQ(platform::CloseFile(handle), 0);
  WIN_CHECK_EQ(platform::CreateFile("BAUDLIFT.DRV", &handle), kErrorWriteProtected);
  CHECK_NAMES(Strings{"COMM.DRV"});
}

// Counts the flushes over the whole case. Reset does not clear it, so the numbers below hold for a
// single run of the case.
int flushes = 0;
DWORD flushError = 0;

void TheOutputReachesTheMediumBeforeItIsClosed() {
  win32Calls.FlushFileBuffers = [](HANDLE file) -> BOOL {
    ++flushes;
    if (flushError != 0) {
      SetLastError(flushError);
      return FALSE;
    }
    return platform::kSystemWin32Calls.FlushFileBuffers(file);
  };
  Make("COMM.DRV", "driver");
  FileHandle driver = 0;
  WIN_CHECK_EQ(platform::OpenExistingFile("COMM.DRV", &driver), 0);
  WIN_CHECK_EQ(platform::CloseFile(driver), 0);
  // The driver was opened and closed without being created, so its close need not flush.
  WIN_CHECK_EQ(flushes, 0);
  FileHandle output = 0;
  WIN_CHECK_EQ(platform::CreateFile("BAUDLIFT.DRV", &output), 0);
  WIN_CHECK_EQ(platform::CloseFile(output), 0);
  // The close of a created file flushes exactly once.
  WIN_CHECK_EQ(flushes, 1);
  flushError = ERROR_WRITE_FAULT;
  // The output of the last turn is still there, so this create also replaces a plain file of the
  // program's own.
  WIN_CHECK_EQ(platform::CreateFile("BAUDLIFT.DRV", &output), 0);
  WIN_CHECK_EQ(platform::CloseFile(output), kErrorWriteFault);
  flushError = ERROR_DISK_FULL;
  WIN_CHECK_EQ(platform::CreateFile("BAUDLIFT.DRV", &output), 0);
  // A disk found full at the flush reads as a short write, the same as one found full during a
  // write.
  WIN_CHECK_EQ(platform::CloseFile(output), kErrorShortWrite);
  flushError = 0;
  // The handle is gone also after a failed close.
  WIN_CHECK_EQ(platform::CloseFile(output), kErrorInvalidHandle);
}

// The handle of the image the layer opened, for the test to close.
HANDLE openedImage = INVALID_HANDLE_VALUE;

HANDLE WINAPI KeepImageHandle(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES s,
                              DWORD disposition, DWORD flags, HANDLE pattern) {
  const HANDLE file =
      platform::kSystemWin32Calls.CreateFileW(name, access, share, s, disposition, flags, pattern);
  // Only a handle that was opened is noted. The opens that fail later in the case must not
  // overwrite the one still to be closed.
  if (file != INVALID_HANDLE_VALUE) openedImage = file;
  return file;
}

void AnImageFileIsReadAndWrittenAtOffsetsAndHeldAlone() {
  Make("DISK.HDM", std::string(4096, '.'));
  win32Calls.CreateFileW = KeepImageHandle;
  const platform::ImageFile* image = nullptr;
  char message[200];
  WIN_CHECK_EQ(platform::OpenImageFile("DISK.HDM", &image, message, sizeof(message)), 0);
  WIN_CHECK(image != nullptr);
  // The rest goes through the pointer, so the case ends here without an image.
  if (image == nullptr) return;
  WIN_CHECK_EQ(image->disk.size, 4096u);
  const uint8_t bytes[] = {'a', 'b', 'c'};
  uint8_t back[3] = {};
  WIN_CHECK_EQ(image->disk.write(1000, bytes, 3), 0);
  WIN_CHECK_EQ(image->disk.read(999, back, 3), 0);
  // The write put "abc" at 1000 to 1002; the read begins one byte earlier and so gets '.', 'a',
  // 'b'. This shows that each call goes by its own offset and not by where the last one stopped.
  WIN_CHECK(back[0] == '.' && back[1] == 'a' && back[2] == 'b');
  WIN_CHECK_EQ(image->disk.flush(), 0);
  // The image ends at 4096 and bytes 4094 to 4096 are asked for: the last is not there, so the
  // read as a whole is an error, unlike ReadFile at the end of a DOS file.
  WIN_CHECK_EQ(image->disk.read(4094, back, 3), platform::DeviceError(kErrorShortRead));
  // Another holder, a missing image, a failing medium.
  WIN_CHECK_EQ(platform::OpenImageFile("DISK.HDM", &image, message, sizeof(message)), 75);
  WIN_CHECK(std::string(message) == "baudlift: --image DISK.HDM: in use by another program\n");
  // `image` is used again below, so the case counts on both failed opens leaving it usable.
  WIN_CHECK_EQ(platform::OpenImageFile("NONE.HDM", &image, message, sizeof(message)), 66);
  WIN_CHECK(std::string(message) ==
            "baudlift: --image NONE.HDM: cannot open it: File not found.\n");
  wincheck::InstallFaultyCalls(platform::kSystemWin32Calls);
  // A 0 marks the operation that does not use the faulty call and so must succeed.
  const struct {
    const char* call;
    DWORD error;
    uint16_t onRead;
    uint16_t onWrite;
  } faults[] = {{"ReadFile", ERROR_READ_FAULT, 161, 0},
                {"WriteFile", ERROR_DISK_FULL, 0, 101},
                {"SetFilePointerEx", ERROR_SEEK, 156, 156}};
  for (const auto& f : faults) {
    wincheck::Inject({wincheck::CallIndex(f.call), 1, f.error});
    WIN_CHECK_EQ(image->disk.read(0, back, 3), f.onRead);
    // Armed again because the read may have used the fault up. If it did not, this replaces it.
    wincheck::Inject({wincheck::CallIndex(f.call), 1, f.error});
    WIN_CHECK_EQ(image->disk.write(0, bytes, 3), f.onWrite);
  }
  wincheck::Inject({wincheck::CallIndex("FlushFileBuffers"), 1, ERROR_WRITE_FAULT});
  WIN_CHECK_EQ(image->disk.flush(), 160);
  wincheck::Inject({});
  ::CloseHandle(openedImage);
  // The write in the row of ReadFile met no fault and put "abc" at offset 0; the later rows failed
  // theirs.
  WIN_CHECK(Content("DISK.HDM").substr(0, 3) == "abc");
  // On a write-protected medium the image is read; its writes fail there.
  win32Calls.CreateFileW = [](LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES s,
                              DWORD disposition, DWORD flags, HANDLE pattern) -> HANDLE {
    const HANDLE file = WriteProtected(name, access, share, s, disposition, flags, pattern);
    if (file != INVALID_HANDLE_VALUE) openedImage = file;
    return file;
  };
  // The first handle had to be closed before this, since an image is held by one opener at a time.
  WIN_CHECK_EQ(platform::OpenImageFile("DISK.HDM", &image, message, sizeof(message)), 0);
  WIN_CHECK_EQ(image->disk.read(0, back, 3), 0);
  WIN_CHECK(image->disk.write(0, bytes, 3) != 0);
  ::CloseHandle(openedImage);
}

ULARGE_INTEGER reportedSpace;
// What the system's own query gave the program, the room left to this user.
ULARGE_INTEGER systemAvailable;

void FreeSpaceIsWhatTheUserMayStillFill() {
  // The program's figure against the system's reading of the same moment,
  // not against a second reading that other writes to the disk may move.
  win32Calls.GetDiskFreeSpaceExW = [](LPCWSTR folder, PULARGE_INTEGER available,
                                      PULARGE_INTEGER total, PULARGE_INTEGER free) -> BOOL {
    // Cleared first, so a failed query leaves 0 here and not the answer of an earlier one.
    systemAvailable.QuadPart = 0;
    const BOOL done =
        platform::kSystemWin32Calls.GetDiskFreeSpaceExW(folder, available, total, free);
    // A caller may pass null for a figure it does not want, so the pointer is tested before it is
    // read.
    if (done && available != nullptr) systemAvailable = *available;
    return done;
  };
  uint64_t bytes = 0;
  WIN_CHECK_EQ(platform::GetFreeDiskSpace(&bytes), 0);
  WIN_CHECK_EQ(bytes, systemAvailable.QuadPart);
  win32Calls.GetDiskFreeSpaceExW = [](LPCWSTR, PULARGE_INTEGER available, PULARGE_INTEGER,
                                      PULARGE_INTEGER) -> BOOL {
    *available = reportedSpace;
    return TRUE;
  };
  // Close to the top of 64 bits: a figure cut to 32 bits or held as a signed number would not come
  // back the same.
  reportedSpace.QuadPart = 0xFFFF'FFFF'FFFF'0000ull;
  WIN_CHECK_EQ(platform::GetFreeDiskSpace(&bytes), 0);
  WIN_CHECK_EQ(bytes, 0xFFFF'FFFF'FFFF'0000ull);
  // A failing drive is a critical error; a query that is refused is not.
  const struct {
    // The first two errors give critical ones, 150 plus the drive's own number. For the others
    // DOS's 15, invalid drive, comes back; ERROR_ACCESS_DENIED is 5 for a file in kErrorRows but
    // 15 here.
    DWORD error;
    uint16_t code;
  } failures[] = {{ERROR_NOT_READY, 152},
                  {ERROR_GEN_FAILURE, 162},
                  {ERROR_ACCESS_DENIED, 15},
                  {ERROR_PATH_NOT_FOUND, 15},
                  {ERROR_INVALID_FUNCTION, 15}};
  wincheck::InstallFaultyCalls(platform::kSystemWin32Calls);
  for (const auto& f : failures) {
    wincheck::Inject({wincheck::CallIndex("GetDiskFreeSpaceExW"), 1, f.error});
    WIN_CHECK_EQ(platform::GetFreeDiskSpace(&bytes), f.code);
  }
  wincheck::Inject({});
}

// The console-event handler, kept instead of installed.
PHANDLER_ROUTINE handler = nullptr;

// Says it succeeded without telling the system, so the cases call the handler themselves and real
// console events do not reach it this way.
BOOL WINAPI KeepHandler(PHANDLER_ROUTINE routine, BOOL) {
  handler = routine;
  return TRUE;
}

void Start(std::vector<std::wstring> arguments) {
  // Put into the table before StartWin32 runs, since that is when the handler is handed over.
  win32Calls.SetConsoleCtrlHandler = KeepHandler;
  std::vector<wchar_t*> argv;
  // The pointers lead into `arguments`, which ends with this function. The cases read the
  // arguments afterwards, so the layer has to hold its own copy.
  for (auto& argument : arguments) argv.push_back(argument.data());
  // The list ends in a null as a C program's does; the count passed on leaves it out.
  argv.push_back(nullptr);
  platform::StartWin32(static_cast<int>(arguments.size()), argv.data());
}

std::string Argument(uint8_t index) {
  uint8_t length = 0;
  const char* text = platform::ArgumentText(index, &length);
  // Built from the length and not up to a zero, so a wrong length shows in the comparison.
  return std::string(text, length);
}

void TheCommandTailIsSplitAgainByTheDosRule() {
  Start({L"baudlift", L"/P /C", L"\t-f"});
  // Two strings give three arguments: "/P /C" is cut at its blank, and the tab before "-f" is
  // dropped. The error name stands here just for its number, 3.
  WIN_CHECK_EQ(platform::ArgumentCount(), kErrorPathNotFound);
  WIN_CHECK(Argument(1) == "/P" && Argument(2) == "/C" && Argument(3) == "-f");
  Start({L"baudlift", L"--", L"--in", L"/N"});
  // The leading "--" is taken away and what follows is left as it is, so two remain; the name
  // again serves as a number.
  WIN_CHECK_EQ(platform::ArgumentCount(), kErrorFileNotFound);
  WIN_CHECK(Argument(1) == "--in");
  Start({L"baudlift", std::wstring(300, L'x'), L"/P"});
  // The tail has room for 255 characters: the 300 are cut there, and "/P" behind them is lost
  // altogether.
  WIN_CHECK_EQ(platform::ArgumentCount(), 1);
  WIN_CHECK(Argument(1) == std::string(255, 'x'));
  // Beyond ASCII, the bytes of UTF-8.
  Start({L"baudlift", L"/\u00e9"});
  // U+00E9 is one UTF-16 unit but two bytes in UTF-8, C3 A9.
  WIN_CHECK(Argument(1) == "/\xc3\xa9");
}

// Standard input from a pipe holding `keys`, its writing end left open
// when `keepOpen`, for the time of a case.
class KeyInput {
 public:
  KeyInput(const std::string& keys, bool keepOpen = false) {
    saved_ = GetStdHandle(STD_INPUT_HANDLE);
    ::CreatePipe(&read_, &write_, nullptr, 0);
    DWORD put = 0;
    if (!keys.empty())
      ::WriteFile(write_, keys.data(), static_cast<DWORD>(keys.size()), &put, nullptr);
    // With the writing end closed, a read after the last key finds the end of the input. Left
    // open, the same read waits.
    if (!keepOpen) {
      ::CloseHandle(write_);
      write_ = nullptr;
    }
    SetStdHandle(STD_INPUT_HANDLE, read_);
  }
  ~KeyInput() {
    // The old handle goes back before the pipe is closed, so standard input does not name a closed
    // handle. Of two inputs in one block the later goes first and gives back the earlier one's
    // pipe.
    SetStdHandle(STD_INPUT_HANDLE, saved_);
    if (write_ != nullptr) ::CloseHandle(write_);
    ::CloseHandle(read_);
  }

 private:
  HANDLE saved_;
  HANDLE read_;
  HANDLE write_ = nullptr;
};

void TheKeyWaitReadsOneRedirectedByte() {
  KeyInput input("q\x03");
  uint8_t code = 9;
  WIN_CHECK(platform::PollKey(&code) == platform::KeyEvent::kRedirectedKey);
  WIN_CHECK_EQ(code, 'q');
  // Ctrl-C's byte from redirected input is an ordinary key.
  WIN_CHECK(platform::PollKey(&code) == platform::KeyEvent::kRedirectedKey);
  // Through a pipe the byte 3 arrives as data, so it must not turn into a break.
  WIN_CHECK_EQ(code, 3);
  WIN_CHECK(platform::PollKey(&code) == platform::KeyEvent::kRedirectedKey);
  // Both keys are gone and the writing end is closed: the end of the input counts as a key with
  // code 0, so a wait for a key does end.
  WIN_CHECK_EQ(code, 0);
  // A wait that cannot start its reader still reads, and never spins.
  KeyInput more("z");
  // With no thread to be had, the poll has to read the pipe itself.
  win32Calls.CreateThread = [](LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                               LPDWORD) -> HANDLE { return nullptr; };
  WIN_CHECK(platform::PollKey(&code) == platform::KeyEvent::kRedirectedKey);
  WIN_CHECK_EQ(code, 'z');
}

// The console input the next polls find, one record each.
std::vector<INPUT_RECORD> consoleRecords;
int inputFlushes = 0;

INPUT_RECORD KeyRecord(bool down, WORD virtualKey, wchar_t character) {
  INPUT_RECORD record = {};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  // 0 stands for a key that gives no character, such as Shift or F1.
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  return record;
}

void AtTheConsoleOneKeyIsTakenAndTheRestOfItDropped() {
  win32Calls.GetConsoleMode = [](HANDLE console, LPDWORD mode) -> BOOL {
    *mode = ENABLE_PROCESSED_INPUT;
    // Only standard input passes for a console.
    return console == GetStdHandle(STD_INPUT_HANDLE);
  };
  // Says at once that the first handle is ready, so no poll really waits.
  win32Calls.WaitForMultipleObjects = [](DWORD, const HANDLE*, BOOL, DWORD) -> DWORD {
    return WAIT_OBJECT_0;
  };
  // Hands out one record and takes it off the list, which must not be empty. Seven records serve
  // seven polls, so a poll that read two would run out.
  win32Calls.ReadConsoleInputW = [](HANDLE, PINPUT_RECORD record, DWORD, LPDWORD read) -> BOOL {
    *record = consoleRecords.front();
    consoleRecords.erase(consoleRecords.begin());
    *read = 1;
    return TRUE;
  };
  win32Calls.FlushConsoleInputBuffer = [](HANDLE) -> BOOL {
    ++inputFlushes;
    return TRUE;
  };
  INPUT_RECORD focus = {};
  focus.EventType = FOCUS_EVENT;
  // In order: focus, Shift going down and a key going up give no event. K gives 'k'. F1 has no
  // character and gives 0, yet counts as a key. Ctrl-C gives 3. The last character does not fit
  // into a byte and gives 0. After each key that counts, the rest of the input is dropped, which
  // the third column counts.
  consoleRecords = {focus,
                    KeyRecord(true, VK_SHIFT, 0),
                    KeyRecord(false, 'K', L'k'),
                    KeyRecord(true, 'K', L'k'),
                    KeyRecord(true, VK_F1, 0),
                    KeyRecord(true, 'C', 3),
                    KeyRecord(true, 'A', L'\u3042')};
  const struct {
    platform::KeyEvent event;
    uint8_t code;
    int flushes;
  } expected[] = {
      {platform::KeyEvent::kNone, 0, 0},       {platform::KeyEvent::kNone, 0, 0},
      {platform::KeyEvent::kNone, 0, 0},       {platform::KeyEvent::kConsoleKey, 'k', 1},
      {platform::KeyEvent::kConsoleKey, 0, 2}, {platform::KeyEvent::kConsoleKey, 3, 3},
      {platform::KeyEvent::kConsoleKey, 0, 4},
  };
  inputFlushes = 0;
  for (const auto& e : expected) {
    uint8_t code = 0;
    WIN_CHECK(platform::PollKey(&code) == e.event);
    WIN_CHECK_EQ(code, e.code);
    WIN_CHECK_EQ(inputFlushes, e.flushes);
  }
}

// __builtin_setjmp needs a buffer of five words.
void* exitJump[5];
int exitCode = -1;

// Stands in for TerminateProcess and does not come back to its caller. The jump runs no
// destructors on its way, and the layer stays as it was when it ended, which is why the cases call
// Start again afterwards.
BOOL WINAPI CatchExit(HANDLE, UINT code) {
  exitCode = static_cast<int>(code);
  __builtin_longjmp(exitJump, 1);
}

// The exit code `body` ends with, or -1 when it returns.
int ExitOf(void (*body)()) {
  // The body is a plain function pointer, so it cannot capture; values reach it through static
  // variables.
  win32Calls.TerminateProcess = CatchExit;
  exitCode = -1;
  // Gives 0 on the first pass and runs the body; when CatchExit jumps, it gives 1 and the body is
  // skipped. The jump is good only while this function is still running.
  if (__builtin_setjmp(exitJump) == 0) body();
  // Puts back just this entry; the other fakes of a case stay in force.
  win32Calls.TerminateProcess = platform::kSystemWin32Calls.TerminateProcess;
  return exitCode;
}

DWORD WINAPI BreakSoon(LPVOID event) {
  // Gives the main thread time to enter its wait, so the event arrives during it and not before.
  Sleep(100);
  handler(static_cast<DWORD>(reinterpret_cast<uintptr_t>(event)));
  return 0;
}

void BreaksAreHeldNotedAndHandedToTheKeyWait() {
  Start({L"baudlift"});
  WIN_CHECK(handler != nullptr);
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    platform::HoldBreak();
    // True tells the system that the event is dealt with, so the default handler does not end the
    // process.
    WIN_CHECK(handler(event));
    WIN_CHECK(platform::ReleaseBreak());
    platform::HoldBreak();
    // The release above reported the break and cleared it, so a second hold without an event
    // reports none.
    WIN_CHECK(!platform::ReleaseBreak());
    // Outside a hold: the end, at once, with 255.
    static DWORD outside;
    // A static variable can be used in a lambda without captures, the loop's own variable cannot.
    outside = event;
    WIN_CHECK_EQ(ExitOf([] { handler(outside); }), 255);
    Start({L"baudlift"});
  }
  // Other events are not the program's.
  WIN_CHECK(!handler(CTRL_CLOSE_EVENT + 100));
  // A break that came while held ends the key wait at once.
  {
    KeyInput input("k");
    platform::HoldBreak();
    handler(CTRL_C_EVENT);
    uint8_t code = 7;
    // A key is already waiting in the pipe, but the break noted before it wins.
    WIN_CHECK(platform::PollKey(&code) == platform::KeyEvent::kBreak);
    // The 7 stays: a break brings no key code.
    WIN_CHECK_EQ(code, 7);
    // The poll has handed the break on, so the release must not report it a second time.
    WIN_CHECK(!platform::ReleaseBreak());
  }
  // One that comes while a pipe has nothing to give, without a hold.
  {
    // Empty but open, so the read has nothing to return and the break alone can end the wait.
    KeyInput input("", true);
    ::CloseHandle(::CreateThread(nullptr, 0, BreakSoon, reinterpret_cast<LPVOID>(CTRL_BREAK_EVENT),
                                 0, nullptr));
    uint8_t code = 7;
    WIN_CHECK(platform::PollKey(&code) == platform::KeyEvent::kBreak);
    WIN_CHECK_EQ(code, 7);
  }
  // Closing the console while held: the handler waits; the program ends
  // once the files are whole.
  platform::HoldBreak();
  ::CloseHandle(::CreateThread(nullptr, 0, BreakSoon, reinterpret_cast<LPVOID>(CTRL_CLOSE_EVENT), 0,
                               nullptr));
  // Longer than the 100 ms of BreakSoon, so the handler has been called by the time the hold is
  // released.
  Sleep(300);
  WIN_CHECK(platform::ReleaseBreak());
  Start({L"baudlift"});
  WIN_CHECK_EQ(ExitOf([] { handler(CTRL_CLOSE_EVENT); }), 255);
  WIN_CHECK_EQ(ExitOf([] { handler(CTRL_SHUTDOWN_EVENT); }), 255);
}

DWORD outputMode = 0;
// Not emptied by Reset; the case expects exactly the two modes of its own run.
std::vector<DWORD> modesSet;

void TheConsoleTakesEscapeSequencesWhileTheProgramRuns() {
  win32Calls.GetConsoleMode = [](HANDLE console, LPDWORD mode) -> BOOL {
    *mode = outputMode;
    // Only standard output passes for a console here.
    return console == GetStdHandle(STD_OUTPUT_HANDLE);
  };
  win32Calls.SetConsoleMode = [](HANDLE, DWORD mode) -> BOOL {
    modesSet.push_back(mode);
    return TRUE;
  };
  outputMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  Start({L"baudlift", L"/P"});
  WIN_CHECK_EQ(ExitOf([] { platform::EndProgram(3); }), 3);
  WIN_CHECK_EQ(modesSet.size(), 2u);
  // The bits that were set are kept and the one for escape sequences is added: 3 becomes 7, and at
  // the end 3 again.
  WIN_CHECK_EQ(modesSet[0], outputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  WIN_CHECK_EQ(modesSet[1], outputMode);
}

}  // namespace

int wmain() {
  // CASE writes each name once and makes from it both the text to print and the function to run.
  const struct {
    const char* name;
    void (*run)();
  } cases[] = {
#define CASE(name) {#name, name}
      CASE(RenamesWriteThroughAndNeverReplaceANameTakenMeanwhile),
      CASE(AFolderThatIsGoneFailsTheOutputsClose),
      CASE(StampsTakeTheDaylightOffsetOfTheirOwnDate),
      CASE(StampsTakeTheRulesOfTheirOwnYear),
      CASE(TheProgramCarriesItsVersionAndAManifest),
      CASE(EveryErrorNumberReadsAsDosWouldShowIt),
      CASE(AWriteThatStopsShortIsADiskFull),
      CASE(CreateNeverGoesThroughALinkNorOverAnythingButAPlainFileOfItsOwn),
      CASE(ACreateThatFailsHalfWayLeavesNothingChanged),
      CASE(TheReadOnlyAttributeIsKeptAsDosKeepsIt),
      CASE(OnAWriteProtectedDiskTheDriverIsReadAndTheCreateRefused),
      CASE(TheOutputReachesTheMediumBeforeItIsClosed),
      CASE(AnImageFileIsReadAndWrittenAtOffsetsAndHeldAlone),
      CASE(FreeSpaceIsWhatTheUserMayStillFill),
      CASE(TheCommandTailIsSplitAgainByTheDosRule),
      CASE(TheKeyWaitReadsOneRedirectedByte),
      CASE(AtTheConsoleOneKeyIsTakenAndTheRestOfItDropped),
      CASE(BreaksAreHeldNotedAndHandedToTheKeyWait),
      CASE(TheConsoleTakesEscapeSequencesWhileTheProgramRuns),
      CASE(TextsReachAConsoleAsUtf16),
#undef CASE
  };
  int failedCases = 0;
  // Passes the shared contract's failures on to the counter of this program, so both kinds of case
  // are judged by the same number.
  const folder_cases::Fail fail = [](const char* file, int line, const std::string& what) {
    wincheck::Fail(file, line, what);
  };
  for (const auto& c : folder_cases::kCases) {
    const int before = wincheck::Failures();
    // Run before the case for an empty folder and after it to drop its fakes. The second comes
    // before the count is compared, so what fails in it still falls to this case.
    Reset();
    c.run(kWin32Folder, fail);
    Reset();
    const bool passed = wincheck::Failures() == before;
    failedCases += passed ? 0 : 1;
    printf("%s FolderStoreContract.%s\n", passed ? "ok  " : "FAIL", c.name);
    // Written out at once, so the lines so far are not lost if a later case ends the process.
    fflush(stdout);
  }
  for (const auto& c : cases) {
    const int before = wincheck::Failures();
    Reset();
    c.run();
    Reset();
    const bool passed = wincheck::Failures() == before;
    failedCases += passed ? 0 : 1;
    printf("%s %s\n", passed ? "ok  " : "FAIL", c.name);
    fflush(stdout);
  }
  printf("host-file rows: %zu cases, %d failed\n",
         folder_cases::kCases.size() + sizeof(cases) / sizeof(cases[0]), failedCases);
  // Just 0 or 1 for whoever started the program; the number of failed cases stands in the last
  // line printed.
  return failedCases == 0 ? 0 : 1;
}
