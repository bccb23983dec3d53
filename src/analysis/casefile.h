// Case files (*.trv): the case lines stored by the positions of their
// chapter, rubric and sub-rubric in the loaded repertory, and their mark bit.
//
// Layout, little-endian, no header word: int32 count, then count records of
// 17 bytes each — kind (1 byte: nonzero for a rubric line, 0 for a
// sub-rubric line), chapter, rubric, sub-rubric and mark (int32 each).
// A case with a line of weight other than 1, an eliminative or a switched-off
// line has one more block after the last record: "TRVX", int32 version 1,
// int32 number of records, then per record its weight (1 … 4) and a flags
// byte (1 eliminative, 2 switched off). Other bytes after the last record
// are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CaseEngine;
class Repertory;
struct LineSpec;

// Adds the file's lines to the case, with their weights and states, setting
// their bits in the symptoms' masks; a record whose symptom already carries
// its bit adds nothing. A damaged weight block adds nothing at all.
// Returns "" on success, otherwise the message to show. A file that cannot
// be read, is too short for its count, or holds an unknown position or a
// mark that is not a single window bit stops the reading: the lines of the
// records before it stay in the case.
std::string loadCase(CaseEngine* engine, const std::string& fileName, Repertory* root);

// Reads the file as loadCase would, without touching the case or any mask:
// "" when loadCase would read every record, otherwise its message.
std::string checkCase(const std::string& fileName, Repertory* root);

// Writes the case's lines in their order (switched-off lines too) through a
// temporary file renamed over the target, so a failed save leaves the old
// file as it was. Returns "" on success, otherwise a message naming the file.
// Without flushToDisk the rename does not wait for the disk (a crash of the
// program still cannot leave a partial file, a power cut might).
std::string saveCase(CaseEngine* engine, const std::string& fileName, Repertory* root, bool flushToDisk = true);

// The lines loadCase would add to an empty case from these bytes, with
// their weights and states, setting no symptom's mask (a record repeating
// an earlier line's symptom and mark adds nothing). Returns "" or the
// message loadCase would give; the lines before a bad record stay.
std::string readCaseLines(std::string_view bytes, Repertory* root, std::vector<LineSpec>& lines);

// A record's weight (1 … 4) and flags byte (1 eliminative, 2 switched off),
// as the block after the records keeps them.
struct CaseLineState {
  uint8_t weight = 1;
  uint8_t flags = 0;
  bool operator==(const CaseLineState&) const = default;
};
// Each record's state from the block after `records` records of the bytes:
// empty when the bytes there do not start with the block's tag, nothing
// when the block is damaged.
std::optional<std::vector<CaseLineState>> caseLineStates(std::string_view bytes, int32_t records);
// The block for these states; "" when every weight is 1 and no flag is set.
std::string caseLineStatesBlock(const std::vector<CaseLineState>& states);
