/*
 * Picks the phrase for a status; the ambiguous case is answered first, from AmbiguousFormats.
 */
#include "fat/status.h"

#include "fat/container.h"

namespace fat {

const char* Describe(Status s, bool japanese) {
  if (s == kContainerAmbiguous) return AmbiguousFormats(japanese);
  const char* words = nullptr;
  switch (s) {
#define BAUDLIFT_FAT_STATUS_WORDS(name, value, dos, english, inJapanese) \
  case name:                                                             \
    words = japanese ? inJapanese : english;                             \
    break;
    // Without a default case, a value outside the list leaves `words` null, as a nullptr phrase
    // does.
    BAUDLIFT_FAT_STATUSES(BAUDLIFT_FAT_STATUS_WORDS)
#undef BAUDLIFT_FAT_STATUS_WORDS
  }
  if (words != nullptr) return words;
  return japanese ? "このイメージは使えません" : "the image cannot be used";
}

}  // namespace fat
