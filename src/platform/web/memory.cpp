#include "platform/web/memory.h"

#include <stddef.h>

#include "platform/web/page.h"

// Where the linker starts the free memory, past the data and the stack.
extern "C" unsigned char __heap_base;

namespace platform {
namespace {

constexpr uint32_t kPageBytes = 65536;

uintptr_t nextFree;

}  // namespace

void* Take(uint32_t bytes) {
  if (nextFree == 0) nextFree = reinterpret_cast<uintptr_t>(&__heap_base);
  const uintptr_t start = (nextFree + 15) & ~static_cast<uintptr_t>(15);
  if (bytes > UINTPTR_MAX - start) return nullptr;
  const uintptr_t end = start + bytes;
  const uintptr_t have = __builtin_wasm_memory_size(0) * kPageBytes;
  if (end > have) {
    const uintptr_t pages = (end - have + kPageBytes - 1) / kPageBytes;
    if (__builtin_wasm_memory_grow(0, pages) == static_cast<size_t>(-1)) return nullptr;
  }
  nextFree = end;
  return reinterpret_cast<void*>(start);
}

}  // namespace platform

// Memory for the page to put a file's bytes in; 0 when there is none left.
PAGE_EXPORT("reserve") uintptr_t Reserve(uint32_t bytes) {
  return reinterpret_cast<uintptr_t>(platform::Take(bytes));
}

// The compiler may call these for copies and fills; bulk memory does both.
extern "C" void* memcpy(void* destination, const void* source, size_t count) {
  __builtin_memcpy(destination, source, count);
  return destination;
}

extern "C" void* memset(void* destination, int value, size_t count) {
  __builtin_memset(destination, value, count);
  return destination;
}
