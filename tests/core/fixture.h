// Small hand-built repertories for the case tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "analysis/caseengine.h"
#include "analysis/casesession.h"
#include "model/repertory.h"

namespace fixture {

// A remedy of a list by name, with its grade.
using Entry = std::pair<std::string, int>;

// A repertory built entry by entry. Remedy names are interned exactly (byte
// for byte), so names that differ only in case are different remedies.
class Model {
 public:
  Repertory root;

  CaseSession session{root};

  CaseEngine& engine() { return session.engine(); }

  int32_t remedy(const std::string& name) {
    auto it = remedies_.find(name);
    if (it != remedies_.end()) return it->second;
    const int32_t k = root.remedyNames->add(name);
    remedies_.emplace(name, k);
    return k;
  }

  Chapter* chapter(const std::string& name) {
    Chapter* c = root.chapters->newChapter();
    c->name = name;
    return c;
  }

  Rubric* rubric(Chapter* c, const std::string& text, std::initializer_list<Entry> entries) {
    Rubric* r = c->newRubric();
    r->text = text;
    r->flags = 3;
    fill(*r->remedies, entries);
    return r;
  }

  SubRubric* sub(Rubric* r, const std::string& text, std::initializer_list<Entry> entries) {
    SubRubric* s = r->newSubRubric();
    s->text = text;
    s->flags = 3;
    fill(*s->remedies, entries);
    return s;
  }

  // Marking as a window does: its bit in the symptom's mask, then the line.
  void mark(Rubric* r, int32_t bit) {
    r->marks |= bit;
    engine().addLine(r, nullptr, bit);
  }
  void mark(SubRubric* s, int32_t bit) {
    s->marks |= bit;
    engine().addLine(nullptr, s, bit);
  }

  // Names of the case remedies in rank order.
  std::vector<std::string> rankedNames() {
    std::vector<std::string> out;
    for (int32_t p : engine().ranking()) out.push_back(root.remedyNames->at(engine().caseRemedies()[p]));
    return out;
  }
  std::vector<std::string> caseRemedyNames() {
    std::vector<std::string> out;
    for (int32_t k : engine().caseRemedies()) out.push_back(root.remedyNames->at(k));
    return out;
  }

 private:
  void fill(RemedyList& list, std::initializer_list<Entry> entries) {
    for (const auto& [name, grade] : entries) list.appendEntry(remedy(name), static_cast<uint8_t>(grade));
  }
  std::map<std::string, int32_t> remedies_;
};

// A fresh directory for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> serial{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tarvo-case-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string operator/(const std::string& name) const { return file(name); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian record bytes.
inline std::string int32Bytes(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// One case-file record.
inline std::string caseRecord(uint8_t kind, int32_t chapter, int32_t rubric, int32_t sub, int32_t mark) {
  return std::string(1, static_cast<char>(kind)) + int32Bytes(chapter) + int32Bytes(rubric) + int32Bytes(sub) +
         int32Bytes(mark);
}

struct CliRun {
  int status;
  std::string out, err;
};

// A program run with its output and errors caught in files of `dir`, in
// the current directory or in `workingDir`; status -1 when it did not exit.
inline CliRun runProgram(const TempDir& dir, const std::string& program, const std::string& args,
                         const std::string& workingDir = {}) {
  const std::string out = dir.file("stdout"), err = dir.file("stderr");
  std::string command = workingDir.empty() ? std::string() : "cd '" + workingDir + "' && ";
  command += "'" + program + "' " + args + " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readBytes(out), readBytes(err)};
}

// tarvo-cli run so.
inline CliRun tarvoCli(const TempDir& dir, const std::string& args, const std::string& workingDir = {}) {
  return runProgram(dir, TARVO_CLI_PATH, args, workingDir);
}

}  // namespace fixture
