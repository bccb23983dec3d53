// The repertory in memory: the data root with its chapters, rubrics,
// sub-rubrics and remedy lists, and the filtered views and chapter groups
// derived from them. This header pulls in the whole model.
//
// Texts are cp1251 byte strings. Positions and counts are zero-based int32;
// an accessor given a position outside its list returns null (a remedy-list
// entry: the pair -1, 0) and never fails; a search returns -1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/chapter.h"
#include "model/chapterlist.h"
#include "model/remedylist.h"
#include "model/remedynames.h"
#include "model/rubric.h"
#include "model/selectors.h"
#include "model/subrubric.h"

class ModelArena;
class ProgressBar;
class RecordStream;

class Repertory {
 public:
  Repertory();
  ~Repertory();
  Repertory(const Repertory&) = delete;
  Repertory& operator=(const Repertory&) = delete;

  ProgressBar* progressBar = nullptr;
  std::unique_ptr<RemedyNames> remedyNames;
  std::unique_ptr<ChapterList> chapters;

  void clearModel();
  void clearMark(Rubric* rubric, SubRubric* sub, int32_t bits);

  // Database file. A damaged file throws DatabaseError (recordstream.h)
  // and leaves the model empty; a file that cannot be read throws FileError.
  void loadDatabase(const std::string& path);
  void saveDatabase(const std::string& path);
  void loadFromStream(RecordStream* stream);
  void saveToStream(RecordStream* stream) const;

  // The blocks the loaded or imported repertory is allocated from; released
  // with the model.
  ModelArena* arena() const { return arena_.get(); }

  // The remedy list for the maintainer, a step of the program's end: when
  // an entry named "MakeLek" (file or directory) exists in the current
  // directory, writes the remedy names, sorted ignoring case, to
  // "LekList.txt" there, one a line, each ended by CR LF. Returns whether
  // it wrote; throws textfile::FileError when the file cannot be written
  // (a file that was there stays as it was).
  bool exportRemedyList() const;

  // For a process about to end: a root destroyed from now on leaves its
  // memory to Linux, which takes it back at once with the process, instead
  // of freeing the model piece by piece. Sanitizer builds ignore this, so
  // that the leak check still sees the whole model freed.
  static void skipTeardownFromNowOn();

 private:
  std::unique_ptr<ModelArena> arena_;
};
