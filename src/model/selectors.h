// The class flags of rubrics and sub-rubrics, and the selectors of the
// filtered views over them: by the bit of a cross arm, or by the
// repertorization method the browser lists under.
#pragma once

#include <cstdint>

// Markup flags of rubrics and sub-rubrics (their class byte, stored in the
// database).
enum : uint8_t {
  kFlagBase1 = 1,
  kFlagBase2 = 2,
  kFlagConcomitant = 4,  // {S}
  kFlagLocation = 8,     // {L}
  kFlagModality = 16,    // {M}
};

// The views of a chapter's rubrics and of a rubric's sub-rubrics. The arms'
// selectors are their mark bits, the methods' selectors their tags, so a
// selector also works as a bit mask over marks.
enum ViewSelector : int32_t {
  kViewAll = 1,
  kViewMainSymptom = 2,
  kViewConcomitant = 4,  // the same members as kViewMainSymptom
  kViewLocation = 8,     // a chapter's: its group's location list
  kViewModality = 16,
  kViewTruncated = 32,      // without {S}
  kViewHeringsTripod = 64,  // without {S} and {M}
  kViewKeynote = 128,       // without {S}, {L} and {M}
};

// The repertorization methods of the browser, by their tags: double
// repertorization lists every rubric (the unfiltered lists), the others the
// view of the same value.
enum class Method : uint8_t {
  DoubleRepertorization = 0,
  Truncated = kViewTruncated,
  HeringsTripod = kViewHeringsTripod,
  Keynote = kViewKeynote,
};

// Whether an entry with these flags belongs to the view of a selector (a
// chapter's location view is its group's list, built apart).
constexpr bool inView(ViewSelector selector, uint8_t flags) {
  switch (selector) {
    case kViewAll:
      return true;
    case kViewMainSymptom:
    case kViewConcomitant:
      return (flags & kFlagBase2) != 0;
    case kViewLocation:
      return (flags & kFlagLocation) != 0;
    case kViewModality:
      return (flags & kFlagModality) != 0;
    case kViewTruncated:
      return (flags & kFlagConcomitant) == 0;
    case kViewHeringsTripod:
      return (flags & (kFlagConcomitant | kFlagModality)) == 0;
    case kViewKeynote:
      return (flags & (kFlagConcomitant | kFlagLocation | kFlagModality)) == 0;
  }
  return false;
}
