// The card index of patients: one SQLite file holding the patients, their
// consultations with each visit's case, complaints and prescription, and a
// full-text index for the search as you type.
//
// Texts of the card index (names, notes, titles) are UTF-8, whatever they
// hold; messages for the user are cp1251, as everywhere in the core. Every
// change is one transaction; a change that cannot be stored (a full disk, a
// file another program holds too long) throws RecordsError and leaves the
// file as it was. A file that is not a card index, is damaged, or comes from
// a newer version of the program is refused when opened and never written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace records {

// The schema version this program writes. Older files are upgraded in place
// by numbered steps when opened.
inline constexpr int kSchemaVersion = 2;

// How long a change waits for another program's change to the same file.
inline constexpr int kBusyTimeoutMs = 5000;

// A deleted patient or consultation stays in the bin, restorable, for this
// long; the store empties older entries when it opens the file.
inline constexpr int kBinDays = 30;

// The number of automatic backups kept beside the file.
inline constexpr int kKeptBackups = 10;

class RecordsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a file cannot be opened as a card index.
enum class Problem {
  Unavailable,  // the folder or file cannot be read or written
  Foreign,      // not a card index of this program
  Damaged,      // a card index that is truncated or corrupt
  Newer,        // a card index of a newer schema version
};

class OpenError : public RecordsError {
 public:
  OpenError(Problem problem, const std::string& message) : RecordsError(message), problem(problem) {}
  Problem problem;
};

struct Patient {
  int64_t id = 0;
  std::string surname, name, patronymic;
  std::string born;  // "YYYY-MM-DD" or ""
  std::string sex;   // "m", "f" or ""
  std::string phone, email, notes;
  std::string created, changed;  // "YYYY-MM-DD HH:MM:SS", local time, set by the store
  // Counts the card's changes: an update must name the revision it changes,
  // so that a card another program changed meanwhile is not overwritten.
  int64_t revision = 0;
  bool operator==(const Patient&) const = default;
};

// One line of a consultation's case as it read when stored: the symptom's
// title (chapter, rubric and sub-rubric, UTF-8) and the window's mark bit.
struct StoredLine {
  std::string title;
  int32_t mark = 0;
  bool operator==(const StoredLine&) const = default;
};

struct Prescription {
  std::string remedy;   // the remedy's abbreviation in the repertory
  std::string potency;  // e.g. "30C", "200", "LM1"
  std::string dosage;
  std::string text;     // anything else
  bool operator==(const Prescription&) const = default;
  bool empty() const { return remedy.empty() && potency.empty() && dosage.empty() && text.empty(); }
  // "Sulph. 30C, dosage; text" (UTF-8).
  std::string summary() const;
};

struct Consultation {
  int64_t id = 0;
  int64_t patient = 0;
  std::string visited;  // "YYYY-MM-DD HH:MM" (a date alone is taken as 00:00)
  std::string complaints, notes;
  std::string caseFile;  // the case as the bytes of a .trv file
  std::vector<StoredLine> lines;
  Prescription prescription;
  std::string followUp;     // "YYYY-MM-DD" or ""
  std::string topRemedies;  // the case's leading remedies when stored, e.g. "Sulph., Calc., Lyc."
  std::string created, changed;
  int64_t revision = 0;  // as a patient's
  bool operator==(const Consultation&) const = default;
};

// A patient in a list: the card's names and the date of the last visit.
struct PatientRow {
  int64_t id = 0;
  std::string surname, name, patronymic, born;
  std::string lastVisit;  // "YYYY-MM-DD" or ""
};

enum class Order { Surname, LastVisit };

class PatientStore {
 public:
  struct Options {
    // For tests: the largest number of pages the file may grow to (0: no
    // limit), so that a full disk can be met without filling one.
    int64_t maxPageCount = 0;
  };

  // Opens the card index, creating it (0600) when the file is missing or
  // empty. The folder must exist. Throws OpenError; a refused file is left
  // exactly as it was. Entries in the bin for longer than kBinDays go.
  static std::unique_ptr<PatientStore> open(const std::string& path, const Options& options);
  static std::unique_ptr<PatientStore> open(const std::string& path) { return open(path, Options{}); }
  ~PatientStore();
  PatientStore(const PatientStore&) = delete;
  PatientStore& operator=(const PatientStore&) = delete;

  const std::string& path() const { return path_; }

  // Patients. A card needs a surname; dates must be real dates, sex "m", "f"
  // or empty; texts well-formed UTF-8. RecordsError otherwise. An update of
  // a card (or consultation) whose revision is no longer the stored one
  // (another program changed it) is refused the same way.
  int64_t addPatient(const Patient& patient);
  void updatePatient(const Patient& patient);
  std::optional<Patient> patient(int64_t id) const;  // none when missing or in the bin

  // The patients whose surname, name, patronymic, phone, notes or any
  // consultation's complaints or notes hold a word beginning with each typed
  // word (any case, «ё» as «е»); every patient for an empty query.
  std::vector<PatientRow> search(std::string_view typed, Order order = Order::Surname) const;

  // Consultations.
  int64_t addConsultation(const Consultation& consultation);
  void updateConsultation(const Consultation& consultation);
  std::optional<Consultation> consultation(int64_t id) const;
  // A patient's consultations, newest first.
  std::vector<Consultation> consultations(int64_t patient) const;

  // The bin: deleting moves a patient (with the consultations) or one
  // consultation there; restoring brings it back as it was.
  void deletePatient(int64_t id);
  void restorePatient(int64_t id);
  void deleteConsultation(int64_t id);
  void restoreConsultation(int64_t id);
  std::vector<PatientRow> binnedPatients() const;
  // Everything in the bin, last deleted first: patients, and consultations
  // of patients not in the bin themselves.
  struct BinEntry {
    bool patient = false;
    int64_t id = 0;
    std::string title;    // "Surname Name Patronymic", or that and the visit's date
    std::string deleted;  // when it went to the bin
  };
  std::vector<BinEntry> bin() const;

  // A number that changes whenever this or another program has changed the
  // file since it was last asked, so that a list knows when to refresh.
  int64_t changeStamp() const;
  // Whether this store has changed the file since it opened it.
  bool changedSinceOpen() const { return changed_; }

  // A consistent copy of the whole file, through the online backup, written
  // beside `out` and renamed over it. RecordsError on failure (`out` stays
  // as it was).
  void backupTo(const std::string& out) const;
  // When the file changed since it was opened: a backup beside it named
  // "FILE.YYYY-MM-DD-HHMMSS.bak", and of those only the last kKeptBackups
  // kept. Returns the backup's path, or "" when nothing changed.
  std::string backupIfChanged();

  sqlite3* handle() const { return db_; }  // tests

 private:
  PatientStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  [[noreturn]] void fail(int code, const char* what) const;
  void exec(const char* sql) const;
  void upgrade(int from);
  void indexPatient(int64_t id);
  void purgeBin();
  void check(const Patient& p) const;
  void check(const Consultation& c) const;
  std::string path_;
  sqlite3* db_ = nullptr;
  bool changed_ = false;
  int64_t commits_ = 0;
  friend class Transaction;
};

// "" when the file is a card index this program can open (it is read
// without being changed, every page checked), otherwise why not (cp1251).
std::string checkFile(const std::string& path);

// The automatic backups of a card index, newest first.
std::vector<std::string> backupsOf(const std::string& path);
// The newest backup that checkFile accepts, or "".
std::string latestGoodBackup(const std::string& path);

// Puts a backup in the place of a refused file: the refused file (and its
// journal) is moved aside as "FILE.damaged-YYYY-MM-DD-HHMMSS", the backup
// copied in its place (0600). Returns the name the refused file now has.
// RecordsError when it cannot; then the refused file is where it was.
std::string restoreBackup(const std::string& path, const std::string& backup);

// Makes the program's own folder private (0700) when it is the user's and
// no symbolic link; anything else is left alone.
void makePrivateFolder(const std::string& folder);

// Local date and time "YYYY-MM-DD HH:MM:SS" of a moment (seconds since the
// epoch); now when none is given.
std::string localTime(std::optional<int64_t> seconds = std::nullopt);
// Whether the text is a real calendar date "YYYY-MM-DD".
bool isDate(std::string_view text);

}  // namespace records
