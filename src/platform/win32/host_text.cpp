#include "platform/win32/host_text.h"

#include "platform/win32/calls.h"
#include "util/ascii.h"

namespace platform {
namespace {

// Texts are written in pieces of this many characters.
constexpr int kPiece = 512;

// WriteFile may take fewer bytes than offered, so the rest is offered again until nothing is left
// or a call makes no progress.
void WriteBytes(HANDLE handle, const char* bytes, DWORD count) {
  while (count > 0) {
    DWORD put = 0;
    if (!win32Calls.WriteFile(handle, bytes, count, &put, nullptr) || put == 0) return;
    bytes += put;
    count -= put;
  }
}

void WriteWide(HANDLE handle, const wchar_t* text, DWORD count) {
  while (count > 0) {
    DWORD put = 0;
    if (!win32Calls.WriteConsoleW(handle, text, count, &put, nullptr) || put == 0) return;
    text += put;
    count -= put;
  }
}

// A piece ends after a line end, or before a character would be cut.
int PieceLength(const char* text) {
  // With 511 ASCII bytes before a two-byte character, the first loop stops at 512, inside the
  // character; stepping back to 511 leaves it whole for the next piece.
  int n = 0;
  while (text[n] != 0 && n < kPiece) {
    if (text[n++] == '\n') break;
  }
  while (text[n] != 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80 && n > 1) --n;
  return n;
}

}  // namespace

void WriteHostText(HANDLE handle, const char* text, bool crlf) {
  DWORD mode = 0;
  const bool console = win32Calls.GetConsoleMode(handle, &mode) != 0;
  while (*text != 0) {
    const int n = PieceLength(text);
    const bool lineEnd = text[n - 1] == '\n';
    const int body = lineEnd ? n - 1 : n;
    if (console) {
      // 512 bytes of UTF-8 make at most 512 UTF-16 units, and the two extra places hold CR and LF.
      wchar_t wide[kPiece + 2];
      // An empty line skips the conversion, which treats a length of zero as an error.
      int count = body == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, text, body, wide, kPiece);
      if (lineEnd) {
        wide[count++] = L'\r';
        wide[count++] = L'\n';
      }
      WriteWide(handle, wide, static_cast<DWORD>(count));
    } else {
      WriteBytes(handle, text, static_cast<DWORD>(body));
      if (lineEnd) WriteBytes(handle, crlf ? "\r\n" : "\n", crlf ? 2 : 1);
    }
    text += n;
  }
}

void ErrorWords(DWORD error, char* words, uint16_t size) {
  wchar_t message[kPiece];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, message, kPiece, nullptr);
  while (length > 0 && (message[length - 1] == L'\r' || message[length - 1] == L'\n' ||
                        message[length - 1] == L' ')) {
    --length;
  }
  int n = length == 0 ? 0
                      : WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), words,
                                            size - 1, nullptr, nullptr);
  if (n == 0) {
    constexpr char kLead[] = "Windows error ";
    for (const char c : kLead) {
      if (c != 0 && n + 1 < size) words[n++] = c;
    }
    char digits[util::kMaxDecimalDigits + 1];
    util::FormatDecimal(error, digits);
    for (const char* d = digits; *d != 0 && n + 1 < size; ++d) words[n++] = *d;
  }
  words[n] = 0;
}

}  // namespace platform
