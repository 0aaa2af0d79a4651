#include "fat/status.h"

#include "fat/container.h"

namespace fat {

const char* Describe(Status s) {
  if (s == kContainerAmbiguous) return AmbiguousFormats();
  const char* words = nullptr;
  switch (s) {
#define BAUDLIFT_FAT_STATUS_WORDS(name, value, dos, phrase) \
  case name:                                                \
    words = phrase;                                         \
    break;
    BAUDLIFT_FAT_STATUSES(BAUDLIFT_FAT_STATUS_WORDS)
#undef BAUDLIFT_FAT_STATUS_WORDS
  }
  return words != nullptr ? words : "the image cannot be used";
}

}  // namespace fat
