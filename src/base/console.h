// Checked console output. A piece is written without a line end, a line with
// CR LF after it. Every write that fails ends the program with the run-time
// I/O error.
#pragma once

#include <stdint.h>

namespace base {

uint16_t TextLength(const char* text);

void WritePiece(const char* text);
void WritePiece(const char* text, uint16_t length);
void WriteLine(const char* text);
void WriteEmptyLine();
void WriteDecimal(uint64_t value);

}  // namespace base
