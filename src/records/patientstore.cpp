/*
 * Keeps patients and their consultations in one SQLite file and makes, checks and restores its
 * backups. Opening goes from the file's raw header through inspect to the schema upgrade and the
 * emptying of the bin, and only then hands out a store. Changes to records run in a Transaction,
 * and those that touch a card or a consultation call indexPatient before the commit, so the search
 * index and the last visit change together with the record. Deleting only stamps a row; purgeBin
 * removes it later. Each commit also marks the store as changed, which is what backupIfChanged
 * looks at.
 */
#include "records/patientstore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "records/textfold.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace records {

namespace {

// The file's own mark in its header, so that another program's SQLite file
// is never taken for a card index ("Trvp").
constexpr int32_t kApplicationId = 0x54727670;

// Messages are put together in UTF-8 and converted once, here. Text from textfile::reasonText is
// already in CP1251, so it is added after the conversion or turned back to UTF-8 first.
std::string cp(std::string_view utf8) { return cp1251::fromUtf8(utf8); }

// The displayed path comes in CP1251 and is turned to UTF-8, because the finished message goes
// through cp as a whole.
std::string quoted(const std::string& path) { return "«" + cp1251::toUtf8(textfile::displayPath(path)) + "»"; }

// A bare file name has no parent, so "cards.db" gives "." and the calls that need a folder still
// get one.
std::string folderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// ---- statements ----

class Statement {
 public:
  // A failed prepare leaves stmt_ null and the reason in code_. Binding to a null statement does
  // nothing but return an error code, and step then returns code_, so callers need to test only
  // the result of step.
  Statement(sqlite3* db, const char* sql) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) code_ = rc;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int prepared() const { return code_; }
  Statement& bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers bind temporaries, such as the
    // result of foldYo or sortKey, that are gone before step runs.
    sqlite3_bind_text64(stmt_, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
  }
  Statement& bindBlob(int i, std::string_view bytes) {
    sqlite3_bind_blob64(stmt_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(int i, int64_t value) {
    sqlite3_bind_int64(stmt_, i, value);
    return *this;
  }
  // SQLITE_ROW or SQLITE_DONE; any other code is returned for the caller.
  int step() { return stmt_ ? sqlite3_step(stmt_) : code_; }
  // Reads the column as bytes with their count, so zero bytes inside survive and the same method
  // serves the case_file blob. NULL and an empty value both come back as an empty string.
  std::string text(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
  }
  int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int code_ = SQLITE_OK;
};

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xFF is 11, SQLITE_CORRUPT. The mask lets this work with extended codes switched on or off.
bool isDamage(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string sqliteReason(int code) { return sqlite3_errstr(code); }

// ---- the header, read before SQLite sees the file ----

uint32_t bigEndian(const unsigned char* p, int bytes) {
  // The most significant byte comes first: the two bytes 0x10 0x00 give 0x1000, that is 4096.
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// Checks what can be told from the first 100 bytes and the file's size.
// Throws OpenError; returns false for a file of no bytes (a new one).
bool checkHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OpenError(Problem::Unavailable, cp("Картотека " + quoted(path) + " не читается: ") +
                                                     textfile::reasonText(errno));
  unsigned char h[100] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  const std::streamsize got = in.gcount();
  std::error_code ec;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
  // A file of no bytes is what open itself creates before SQLite writes to it, so it must not
  // count as damaged.
  if (got == 0 && size == 0) return false;
  static const char kMagic[16] = "SQLite format 3";  // with its zero byte
  // Only the bytes that were read are compared. A file holding just "SQLite" matches so far and is
  // reported below as cut short, while one holding "hello" is foreign.
  const std::size_t compared = std::min<std::size_t>(static_cast<std::size_t>(got), 16);
  const bool magic = std::memcmp(h, kMagic, compared) == 0;
  const std::string foreign = "Файл " + quoted(path) + " — не картотека пациентов: он оставлен как есть.";
  const std::string damaged = "Картотека " + quoted(path) + " повреждена: ";
  if (!magic) throw OpenError(Problem::Foreign, cp(foreign));
  if (got < 100) throw OpenError(Problem::Damaged, cp(damaged + "файл обрывается в заголовке. Он оставлен как есть."));
  uint32_t pageSize = bigEndian(h + 16, 2);
  // The field has two bytes and cannot hold 65536, so the format writes 1 for that size.
  if (pageSize == 1) pageSize = 65536;
  // A power of two has no bit in common with the number below it: 4096 & 4095 is 0, while 3000 &
  // 2999 is not.
  const bool pageSizeGood = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
  const bool formatGood = (h[18] == 1 || h[18] == 2) && (h[19] == 1 || h[19] == 2) && h[21] == 64 && h[22] == 32 &&
                          h[23] == 32;
  if (!pageSizeGood || !formatGood)
    throw OpenError(Problem::Damaged, cp(damaged + "испорчен заголовок файла. Он оставлен как есть."));
  const uint32_t pages = bigEndian(h + 28, 4);
  // The page count in the header holds only if the change counter equals the counter value noted
  // when the count was written. Otherwise the count is stale and is left out of the size check.
  const bool pagesValid = bigEndian(h + 24, 4) == bigEndian(h + 92, 4);
  // A checkpoint cut short (a full disk) leaves the file short of its pages
  // with the rest still in the journal beside it, which SQLite completes.
  std::error_code walError;
  // On failure file_size returns the largest value there is, which is above 0, so the error must
  // be tested as well. Without a journal file this is false.
  const bool journal = std::filesystem::file_size(path + "-wal", walError) > 0 && !walError;
  // With 4096-byte pages and a count of 10 the file needs 40960 bytes. One of 36864 bytes passes
  // the remainder test, being 9 whole pages, and is caught by the count. A file longer than its
  // count is accepted.
  if (!journal && (size % pageSize != 0 || (pagesValid && static_cast<int64_t>(pages) * pageSize > size)))
    throw OpenError(Problem::Damaged, cp(damaged + "файл обрезан. Он оставлен как есть."));
  return true;
}

// A URI for SQLite naming the file with the characters it reserves escaped.
std::string fileUri(const std::string& path) {
  std::string absolute = std::filesystem::absolute(path).string();
  std::string uri = "file:";
  for (unsigned char c : absolute) {
    // In a URI "?" starts the parameters and "#" the fragment, so a file name with either would be
    // cut there; "%" starts an escape and becomes "%25". The buffer holds the three characters and
    // the closing zero.
    if (c == '?' || c == '#' || c == '%' || c < 0x20) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

// Reads one integer pragma; the step's code on failure.
int pragmaInt(sqlite3* db, const char* sql, int64_t& value) {
  Statement s(db, sql);
  const int rc = s.step();
  // When no row comes, value stays as the caller set it, so callers start it at a default.
  if (rc == SQLITE_ROW) value = s.integer(0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// What a file that passed its header check holds: "" for a card index this
// program can open, otherwise why not. Every page is read when `full`.
struct Verdict {
  // Unset when the file can be opened; message then stays empty too.
  std::optional<Problem> problem;
  std::string message;
  bool empty = false;  // a database with nothing in it yet
  int version = 0;
};

Verdict inspect(sqlite3* db, const std::string& path, bool full) {
  const std::string damaged = "Картотека " + quoted(path) + " повреждена; она оставлена как есть.";
  int64_t appId = 0, version = 0, tables = 0;
  int rc = pragmaInt(db, "PRAGMA application_id", appId);
  if (rc == SQLITE_OK) rc = pragmaInt(db, "PRAGMA user_version", version);
  if (rc == SQLITE_OK) rc = pragmaInt(db, "SELECT count(*) FROM sqlite_schema", tables);
  if (rc != SQLITE_OK) {
    if (isDamage(rc)) return {Problem::Damaged, cp(damaged)};
    return {Problem::Unavailable, cp("Картотека " + quoted(path) + " не читается: " + sqliteReason(rc))};
  }
  // All three must be zero. A database with tables but no application id belongs to another
  // program and is refused just below.
  if (appId == 0 && version == 0 && tables == 0) return {std::nullopt, "", true, 0};
  if (appId != kApplicationId)
    return {Problem::Foreign, cp("Файл " + quoted(path) + " — не картотека пациентов: он оставлен как есть.")};
  if (version > kSchemaVersion)
    return {Problem::Newer, cp("Картотека " + quoted(path) + " записана более новой версией программы (версия " +
                               std::to_string(version) + ", эта программа знает до " +
                               std::to_string(kSchemaVersion) + "); она оставлена как есть.")};
  // The quick form reads no rows: LIMIT 0 ends at once, and preparing it already fails if the
  // patients table is missing. The full form walks the pages and stops at the first fault, giving
  // one row, "ok" or a description.
  Statement checkStmt(db, full ? "PRAGMA quick_check(1)" : "SELECT 'ok' FROM patients LIMIT 0");
  rc = checkStmt.step();
  if (rc == SQLITE_ROW && checkStmt.text(0) != "ok") return {Problem::Damaged, cp(damaged)};
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    // SQLITE_ERROR here means that the statement could not be prepared, as when the table is
    // missing. In a file bearing this program's mark that counts as damage.
    if (isDamage(rc) || (rc & 0xFF) == SQLITE_ERROR) return {Problem::Damaged, cp(damaged)};
    return {Problem::Unavailable, cp("Картотека " + quoted(path) + " не читается: " + sqliteReason(rc))};
  }
  return {std::nullopt, "", false, static_cast<int>(version)};
}

// The numbered steps that bring a file from one schema version to the next.
// A step, once released, never changes: files of every version exist.
const char* const kStep1 =
    "CREATE TABLE patients ("
    " id INTEGER PRIMARY KEY,"
    " surname TEXT NOT NULL, name TEXT NOT NULL DEFAULT '', patronymic TEXT NOT NULL DEFAULT '',"
    " born TEXT NOT NULL DEFAULT '', sex TEXT NOT NULL DEFAULT '',"
    " phone TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '',"
    " sort_key TEXT NOT NULL DEFAULT '', last_visit TEXT NOT NULL DEFAULT '',"
    " created TEXT NOT NULL, changed TEXT NOT NULL, revision INTEGER NOT NULL DEFAULT 0, deleted TEXT);"
    "CREATE INDEX patients_by_name ON patients(sort_key, id);"
    "CREATE INDEX patients_binned ON patients(deleted) WHERE deleted IS NOT NULL;"
    "CREATE TABLE consultations ("
    " id INTEGER PRIMARY KEY,"
    " patient INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,"
    " visited TEXT NOT NULL,"
    " complaints TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '',"
    " case_file BLOB NOT NULL,"
    " case_lines TEXT NOT NULL DEFAULT '',"
    " remedy TEXT NOT NULL DEFAULT '', potency TEXT NOT NULL DEFAULT '', dosage TEXT NOT NULL DEFAULT '',"
    " prescription TEXT NOT NULL DEFAULT '',"
    " follow_up TEXT NOT NULL DEFAULT '', top_remedies TEXT NOT NULL DEFAULT '',"
    " created TEXT NOT NULL, changed TEXT NOT NULL, revision INTEGER NOT NULL DEFAULT 0, deleted TEXT);"
    "CREATE INDEX consultations_by_patient ON consultations(patient, visited);"
    "CREATE INDEX consultations_binned ON consultations(deleted) WHERE deleted IS NOT NULL;";
// Step 2: the full-text index of the search, one row per patient (its
// rowid the patient's id), of texts folded as textfold.h says.
const char* const kStep2 =
    "CREATE VIRTUAL TABLE patient_search USING fts5("
    " surname, name, patronymic, phone, notes, complaints, tokenize = 'unicode61');";

// One line of the stored case per case line: the mark, a tab, the title
// (tabs and line ends in a title stored as blanks).
std::string encodeLines(const std::vector<StoredLine>& lines) {
  // A mark of 2 with the title "Fear", a tab, "night" is stored as "2", a tab, "Fear night" and a
  // line end. Blanks replace the characters that decodeLines splits on, so each stored line gives
  // back one entry.
  std::string out;
  for (const StoredLine& l : lines) {
    out += std::to_string(l.mark);
    out += '\t';
    for (char c : l.title) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    out += '\n';
  }
  return out;
}

// Reverses encodeLines and refuses nothing: a line without a tab becomes a title with the default
// mark, and a mark that is no number reads as 0.
std::vector<StoredLine> decodeLines(std::string_view text) {
  std::vector<StoredLine> lines;
  while (!text.empty()) {
    // Without a last line end find gives npos, and the min makes the line run to the end of the
    // text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    const std::size_t tab = line.find('\t');
    StoredLine l;
    if (tab != std::string_view::npos) {
      l.mark = static_cast<int32_t>(std::strtol(std::string(line.substr(0, tab)).c_str(), nullptr, 10));
      l.title = std::string(line.substr(tab + 1));
    } else {
      l.title = std::string(line);
    }
    lines.push_back(std::move(l));
    // Steps over the line end as well, but never past the end of the text, which remove_prefix
    // does not allow.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// "YYYY-MM-DD HH:MM" from what the caller gave; "" when it is no moment.
std::string visitTime(std::string_view text) {
  // A date alone gets midnight: "2024-03-05" becomes "2024-03-05 00:00". Every accepted moment
  // thus has 16 characters, and comparing the texts, as ORDER BY visited and max(visited) do,
  // gives the order in time.
  if (text.size() == 10 && isDate(text)) return std::string(text) + " 00:00";
  if (text.size() == 16 && isDate(text.substr(0, 10)) && text[10] == ' ' && text[13] == ':') {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (digit(11) && digit(12) && digit(14) && digit(15)) {
      const int h = (text[11] - '0') * 10 + (text[12] - '0');
      const int m = (text[14] - '0') * 10 + (text[15] - '0');
      // "23:59" is the last time accepted; "24:00" falls through to the empty result.
      if (h < 24 && m < 60) return std::string(text);
    }
  }
  return "";
}

}  // namespace

// ---- transactions ----

// BEGIN IMMEDIATE on construction (it waits for another writer up to the
// busy timeout), ROLLBACK unless committed.
class Transaction {
 public:
  explicit Transaction(PatientStore& store) : store_(store) {
    const int rc = sqlite3_exec(store.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // fail throws, so the object is never complete and its destructor does not run, which is right
    // because no transaction was begun. SQLite does not nest BEGIN, so a method holding a
    // Transaction must not call another that opens one.
    if (rc != SQLITE_OK) store.fail(rc, "");
  }
  ~Transaction() {
    // Runs when an exception leaves the method before or during commit. The result is ignored
    // because a destructor has nobody to tell.
    if (!done_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    const int rc = sqlite3_exec(store_.db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) store_.fail(rc, "");
    // Set only after COMMIT succeeded. If fail throws above, done_ is still false and the
    // destructor rolls back.
    done_ = true;
    // changed_ asks for a backup; commits_ feeds changeStamp, which could not otherwise see this
    // connection's own commits.
    store_.changed_ = true;
    ++store_.commits_;
  }

 private:
  PatientStore& store_;
  bool done_ = false;
};

// Each part brings its separator only if something stands before it. Remedy "Sulphur", potency
// "200C", dosage "once" and text "at night" give "Sulphur 200C, once; at night"; with the dosage
// alone the result is just "once".
std::string Prescription::summary() const {
  std::string out = remedy;
  if (!potency.empty()) out += (out.empty() ? "" : " ") + potency;
  if (!dosage.empty()) out += (out.empty() ? "" : ", ") + dosage;
  if (!text.empty()) out += (out.empty() ? "" : "; ") + text;
  return out;
}

// Always throws, so code after a call to it runs only on success. `what` must not be null; an
// empty one selects the message about a change that was not saved. The closing words, that the
// card index stayed as it was, hold for a write because the caller's Transaction rolls back as the
// exception passes.
void PatientStore::fail(int code, const char* what) const {
  const int primary = code & 0xFF;
  std::string why;
  if (primary == SQLITE_FULL)
    why = "на диске нет места";
  else if (isDamage(code))
    why = "файл повреждён";
  else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    why = "файл занят другой программой";
  else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM)
    why = "файл или его папка недоступны для записи";
  else
    why = sqlite3_errmsg(db_);
  std::string message = *what ? std::string(what) : "Не удалось сохранить изменение в картотеке " + quoted(path_);
  throw RecordsError(cp(message + ": " + why + ". Картотека осталась прежней."));
}

// Runs every statement in the text, which a Statement would not: it prepares the first one only.
// kStep1 depends on this.
void PatientStore::exec(const char* sql) const {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc, "");
}

// Refuses a file before anything is written into its contents. The path and header are checked
// first, then SQLite opens the file and inspect judges it, and only after that come the settings,
// the upgrade and the emptying of the bin. Problems found on the way come out as OpenError, whose
// Problem tells the caller what kind it is.
std::unique_ptr<PatientStore> PatientStore::open(const std::string& path, const Options& options) {
  const std::string folder = folderOf(path);
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw OpenError(Problem::Unavailable, cp("Папка картотеки " + quoted(folder) + " не найдена."));
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw OpenError(Problem::Foreign, cp("Картотека " + quoted(path) + " — не файл."));
    // The result is not needed: an empty file goes on and is set up as a new card index.
    checkHeader(path);
    // Medical data: the file is the user's alone.
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(path.c_str(), 0600);
  } else {
    // Created here and not by SQLite, so that the file has mode 0600 from its first moment. O_EXCL
    // makes the call fail if something appeared at the path since stat.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
      throw OpenError(Problem::Unavailable, cp("Картотеку " + quoted(path) + " не удалось создать: ") +
                                                textfile::reasonText(errno));
    ::close(fd);
  }
  // The folder must be writable too, because SQLite creates its journal files beside the database.
  if (::access(path.c_str(), R_OK | W_OK) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0)
    throw OpenError(Problem::Unavailable, cp("Картотека " + quoted(path) + " недоступна для записи: ") +
                                              textfile::reasonText(errno));

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // The store takes the handle before rc is tested, since SQLite usually gives one even when
  // opening fails. The destructor then closes it on every way out.
  std::unique_ptr<PatientStore> store(new PatientStore(path, db));
  if (rc != SQLITE_OK)
    throw OpenError(Problem::Unavailable, cp("Картотека " + quoted(path) + " не открывается: " + sqliteReason(rc)));
  sqlite3_extended_result_codes(db, 1);
  // Set before inspect, so that its reads already wait for a busy file and do not fail at once.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  const Verdict verdict = inspect(db, path, false);
  if (verdict.problem) throw OpenError(*verdict.problem, verdict.message);
  if (options.maxPageCount > 0) {
    const std::string sql = "PRAGMA max_page_count = " + std::to_string(options.maxPageCount);
    // The limit lasts for this connection only. A write that needs more pages fails with
    // SQLITE_FULL, the same code as a full disk.
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  // Foreign keys are off unless asked for on each connection; WAL stays
  // with the file once set; a committed change survives a power cut.
  const char* setup = "PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL; PRAGMA trusted_schema = OFF;";
  rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
  // Only an empty database is switched to WAL, before its first table. If the program stops
  // between this and the upgrade, the file still has no tables, id or version, so the next opening
  // takes it as empty and sets it up again.
  if (rc == SQLITE_OK && verdict.empty) rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    throw OpenError(isDamage(rc) ? Problem::Damaged : Problem::Unavailable,
                    cp("Картотека " + quoted(path) + " не открывается: " + sqliteReason(rc)));
  try {
    // An empty file has version 0 and goes through every step.
    if (verdict.version < kSchemaVersion) store->upgrade(verdict.version);
    store->purgeBin();
  } catch (const OpenError&) {
    throw;
  } catch (const RecordsError& e) {
    // upgrade and purgeBin report through fail, which throws RecordsError; here it becomes the
    // type that callers of open expect.
    throw OpenError(Problem::Unavailable, e.what());
  }
  // The upgrade and the emptied bin set the flag by their commits. Clearing it means that a
  // session which only opens the file makes no backup.
  store->changed_ = false;
  return store;
}

// Accepts a null handle, as when open failed without giving one.
PatientStore::~PatientStore() { sqlite3_close_v2(db_); }

// Starts after the version found: a new file runs steps 1 and 2, a file at version 1 only step 2.
void PatientStore::upgrade(int from) {
  // Each step with its version number in one transaction: a step cut short
  // leaves the file at the version before it.
  for (int version = from + 1; version <= kSchemaVersion; ++version) {
    Transaction t(*this);
    if (version == 1) {
      exec(kStep1);
      // The mark is set in the same transaction as the tables, so no file can be left with tables
      // but without it, which inspect would refuse as foreign.
      exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    } else if (version == 2) {
      exec(kStep2);
      Statement ids(db_, "SELECT id FROM patients WHERE deleted IS NULL");
      // The ids are collected before any patient is indexed, because indexPatient updates the
      // table that this query is reading.
      std::vector<int64_t> all;
      for (int rc; (rc = ids.step()) == SQLITE_ROW;) all.push_back(ids.integer(0));
      for (int64_t id : all) indexPatient(id);
    }
    exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
    t.commit();
  }
}

void PatientStore::purgeBin() {
  // The stamps in `deleted` come from localTime as well. Their fixed width makes a text comparison
  // a comparison in time, and a NULL stamp, a row not in the bin, never satisfies it.
  const std::string cutoff = localTime(nowSeconds() - int64_t{kBinDays} * 86400);
  Statement count(db_,
                  "SELECT (SELECT count(*) FROM patients WHERE deleted < ?1)"
                  " + (SELECT count(*) FROM consultations WHERE deleted < ?1)");
  count.bind(1, cutoff);
  // With nothing to remove no transaction is begun, so an ordinary opening takes no write lock. A
  // failed count also ends here and leaves the bin for another time.
  if (count.step() != SQLITE_ROW || count.integer(0) == 0) return;
  Transaction t(*this);
  Statement a(db_, "DELETE FROM consultations WHERE deleted < ?1");
  a.bind(1, cutoff);
  if (const int rc = a.step(); rc != SQLITE_DONE) fail(rc, "");
  // The consultations of a purged patient go with the card through ON DELETE CASCADE, which needs
  // the foreign_keys setting made in open. The search row was already dropped when the patient was
  // put in the bin.
  Statement b(db_, "DELETE FROM patients WHERE deleted < ?1");
  b.bind(1, cutoff);
  if (const int rc = b.step(); rc != SQLITE_DONE) fail(rc, "");
  t.commit();
}

// ---- the search index ----

void PatientStore::indexPatient(int64_t id) {
  // The date of the last visit, which every list shows, kept with the card.
  Statement last(db_,
                 "UPDATE patients SET last_visit = coalesce((SELECT substr(max(visited), 1, 10) FROM consultations"
                 " WHERE patient = ?1 AND deleted IS NULL), '') WHERE id = ?1");
  // The visit "2024-03-05 14:30" is kept as "2024-03-05". With no consultation left max gives
  // NULL, and coalesce turns it into an empty text because the column refuses NULL.
  last.bind(1, id);
  if (const int rc = last.step(); rc != SQLITE_DONE) fail(rc, "");
  // The row is dropped and built again from the tables, so this serves new, changed, deleted and
  // restored records alike. It opens no transaction of its own and must run inside the caller's.
  Statement drop(db_, "DELETE FROM patient_search WHERE rowid = ?");
  drop.bind(1, id);
  if (const int rc = drop.step(); rc != SQLITE_DONE) fail(rc, "");
  Statement p(db_, "SELECT surname, name, patronymic, phone, notes FROM patients WHERE id = ? AND deleted IS NULL");
  p.bind(1, id);
  int rc = p.step();
  // No such patient, or one in the bin: with the old row gone, the search no longer finds it.
  if (rc == SQLITE_DONE) return;
  if (rc != SQLITE_ROW) fail(rc, "");
  // Complaints and notes of all the consultations share one column. The line ends between them
  // keep the last word of one text from joining the first of the next.
  std::string complaints;
  Statement c(db_, "SELECT complaints, notes FROM consultations WHERE patient = ? AND deleted IS NULL");
  c.bind(1, id);
  while ((rc = c.step()) == SQLITE_ROW) {
    complaints += c.text(0);
    complaints += '\n';
    complaints += c.text(1);
    complaints += '\n';
  }
  if (rc != SQLITE_DONE) fail(rc, "");
  const std::string phone = p.text(3);
  Statement add(db_,
                "INSERT INTO patient_search(rowid, surname, name, patronymic, phone, notes, complaints)"
                " VALUES (?, ?, ?, ?, ?, ?, ?)");
  add.bind(1, id).bind(2, foldYo(p.text(0))).bind(3, foldYo(p.text(1))).bind(4, foldYo(p.text(2)));
  // The phone goes in as written and again through digitsOf, so it can be found in either form.
  add.bind(5, phone + " " + digitsOf(phone)).bind(6, foldYo(p.text(4))).bind(7, foldYo(complaints));
  if ((rc = add.step()) != SQLITE_DONE) fail(rc, "");
}

// ---- patients ----

void PatientStore::check(const Patient& p) const {
  // This runs first, so the messages below can quote the born field as it is: it is known to be
  // UTF-8 by then.
  for (const std::string* field : {&p.surname, &p.name, &p.patronymic, &p.born, &p.sex, &p.phone, &p.email, &p.notes})
    if (!isUtf8(*field)) throw RecordsError(cp("Текст карточки — не текст UTF-8."));
  // A surname of blanks only is refused like an empty one.
  if (p.surname.find_first_not_of(" \t\r\n") == std::string::npos)
    throw RecordsError(cp("В карточке нужна фамилия пациента."));
  if (!p.born.empty() && !isDate(p.born))
    throw RecordsError(cp("Дата рождения «" + p.born + "» — не дата ГГГГ-ММ-ДД."));
  if (!p.sex.empty() && p.sex != "m" && p.sex != "f") throw RecordsError(cp("Пол — «m», «f» или ничего."));
}

int64_t PatientStore::addPatient(const Patient& p) {
  // Checked before the transaction, so a bad card never takes the write lock.
  check(p);
  Transaction t(*this);
  const std::string now = localTime();
  Statement s(db_,
              "INSERT INTO patients(surname, name, patronymic, born, sex, phone, email, notes, sort_key, created, changed)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.bind(1, p.surname).bind(2, p.name).bind(3, p.patronymic).bind(4, p.born).bind(5, p.sex).bind(6, p.phone);
  // The \x01 between the names is lower than any letter or blank, so in the joined text a shorter
  // surname comes before a longer one that begins with it, whatever the given names. updatePatient
  // must build the key in the same way.
  s.bind(7, p.email).bind(8, p.notes).bind(9, sortKey(p.surname + '\x01' + p.name + '\x01' + p.patronymic));
  s.bind(10, now).bind(11, now);
  if (const int rc = s.step(); rc != SQLITE_DONE) fail(rc, "");
  // Must be read before indexPatient, whose insert into patient_search can change the last row id.
  const int64_t id = sqlite3_last_insert_rowid(db_);
  indexPatient(id);
  t.commit();
  return id;
}

// Saves only if the card still has the revision the caller read. If revision 4 was read and
// another program has since saved 5, the WHERE finds no row. The caller's copy keeps its old
// revision after a save, so it must be read again before the next one.
void PatientStore::updatePatient(const Patient& p) {
  check(p);
  Transaction t(*this);
  Statement s(db_,
              "UPDATE patients SET surname = ?, name = ?, patronymic = ?, born = ?, sex = ?, phone = ?, email = ?,"
              " notes = ?, sort_key = ?, changed = ?, revision = revision + 1"
              " WHERE id = ? AND deleted IS NULL AND revision = ?");
  s.bind(1, p.surname).bind(2, p.name).bind(3, p.patronymic).bind(4, p.born).bind(5, p.sex).bind(6, p.phone);
  s.bind(7, p.email).bind(8, p.notes).bind(9, sortKey(p.surname + '\x01' + p.name + '\x01' + p.patronymic));
  s.bind(10, localTime()).bind(11, p.id).bind(12, p.revision);
  if (const int rc = s.step(); rc != SQLITE_DONE) fail(rc, "");
  // No row changed means either another revision or no card; looking the patient up tells which.
  // Both happen in one transaction, so the answer cannot change in between. The count has to be
  // read before indexPatient runs its own statements.
  if (sqlite3_changes(db_) == 0) {
    if (patient(p.id)) throw RecordsError(cp("Карточку тем временем изменили в другой программе; откройте её снова."));
    throw RecordsError(cp("Карточки пациента нет в картотеке (её удалили?)."));
  }
  indexPatient(p.id);
  t.commit();
}

std::optional<Patient> PatientStore::patient(int64_t id) const {
  Statement s(db_,
              "SELECT id, surname, name, patronymic, born, sex, phone, email, notes, created, changed, revision"
              " FROM patients WHERE id = ? AND deleted IS NULL");
  s.bind(1, id);
  const int rc = s.step();
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) fail(rc, "Картотека не читается");
  Patient p;
  p.id = s.integer(0);
  // The order must follow the SELECT: field 0, the surname, takes column 1, and field 9,
  // `changed`, takes column 10. A new column in the query needs its place here too.
  std::string* fields[] = {&p.surname, &p.name, &p.patronymic, &p.born, &p.sex,
                           &p.phone,   &p.email, &p.notes,     &p.created, &p.changed};
  for (int i = 0; i < 10; ++i) *fields[i] = s.text(i + 1);
  p.revision = s.integer(11);
  return p;
}

namespace {

// The order of these columns is the order in which readRows fills a PatientRow. Callers add their
// own WHERE, using the alias p.
const char* const kRowColumns =
    "SELECT p.id, p.surname, p.name, p.patronymic, p.born, p.last_visit FROM patients p";

std::vector<PatientRow> readRows(Statement& s, const PatientStore& store) {
  std::vector<PatientRow> rows;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW)
    rows.push_back({s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5)});
  if (rc != SQLITE_DONE)
    throw RecordsError(cp("Картотека " + quoted(store.path()) + " не читается: " + sqliteReason(rc)));
  return rows;
}

}  // namespace

std::vector<PatientRow> PatientStore::search(std::string_view typed, Order order) const {
  // An empty query leaves the MATCH condition out, and the whole list comes back. Otherwise the
  // query is bound as a value, so what was typed never becomes part of the SQL text.
  const std::string query = searchQuery(typed);
  std::string sql = kRowColumns;
  sql += " WHERE p.deleted IS NULL";
  if (!query.empty()) sql += " AND p.id IN (SELECT rowid FROM patient_search WHERE patient_search MATCH ?1)";
  // Patients without a visit have an empty last_visit and so come last in descending order. The id
  // settles ties, which keeps the order the same from one call to the next.
  sql += order == Order::Surname ? " ORDER BY p.sort_key, p.id" : " ORDER BY p.last_visit DESC, p.sort_key, p.id";
  Statement s(db_, sql.c_str());
  if (!query.empty()) s.bind(1, query);
  return readRows(s, *this);
}

std::vector<PatientRow> PatientStore::binnedPatients() const {
  std::string sql = kRowColumns;
  sql += " WHERE p.deleted IS NOT NULL ORDER BY p.deleted DESC";
  Statement s(db_, sql.c_str());
  return readRows(s, *this);
}

// Lists deleted patients and singly deleted consultations together, the latest deletion first:
// ORDER BY 7 is the `deleted` column. A consultation whose patient is also in the bin is left out
// until the patient is restored.
std::vector<PatientStore::BinEntry> PatientStore::bin() const {
  Statement s(db_,
              "SELECT 1, id, surname, name, patronymic, '', deleted FROM patients WHERE deleted IS NOT NULL"
              " UNION ALL SELECT 0, c.id, p.surname, p.name, p.patronymic, c.visited, c.deleted"
              " FROM consultations c JOIN patients p ON p.id = c.patient"
              " WHERE c.deleted IS NOT NULL AND p.deleted IS NULL ORDER BY 7 DESC");
  std::vector<BinEntry> out;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    BinEntry e;
    // The first column is a flag written into each half of the query, 1 for patients and 0 for
    // consultations. It tells which table the id belongs to.
    e.patient = s.integer(0) != 0;
    e.id = s.integer(1);
    e.title = s.text(2);
    for (int column : {3, 4})
      if (!s.text(column).empty()) e.title += " " + s.text(column);
    // A consultation shows its visit after the names, as in "Surname Name, 2024-03-05 14:30".
    if (!e.patient) e.title += ", " + s.text(5);
    e.deleted = s.text(6);
    out.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) fail(rc, "Картотека не читается");
  return out;
}

// Only stamps the card. Its consultations are not touched, so they come back with it on restoring.
// A second call finds no row with a NULL stamp and keeps the first date, from which purgeBin
// counts.
void PatientStore::deletePatient(int64_t id) {
  Transaction t(*this);
  Statement s(db_, "UPDATE patients SET deleted = ? WHERE id = ? AND deleted IS NULL");
  s.bind(1, localTime()).bind(2, id);
  if (const int rc = s.step(); rc != SQLITE_DONE) fail(rc, "");
  indexPatient(id);
  t.commit();
}

void PatientStore::restorePatient(int64_t id) {
  Transaction t(*this);
  Statement s(db_, "UPDATE patients SET deleted = NULL WHERE id = ?");
  s.bind(1, id);
  if (const int rc = s.step(); rc != SQLITE_DONE) fail(rc, "");
  // Puts the patient back in the search. Consultations deleted on their own keep their stamps and
  // stay in the bin.
  indexPatient(id);
  t.commit();
}

// ---- consultations ----

void PatientStore::check(const Consultation& c) const {
  const Prescription& r = c.prescription;
  // The case file is not tested, being stored as bytes. The two dates are not in this list either,
  // which is why their messages pass them through validUtf8.
  for (const std::string* field : {&c.complaints, &c.notes, &r.remedy, &r.potency, &r.dosage, &r.text, &c.topRemedies})
    if (!isUtf8(*field)) throw RecordsError(cp("Текст консультации — не текст UTF-8."));
  for (const StoredLine& l : c.lines)
    if (!isUtf8(l.title)) throw RecordsError(cp("Текст консультации — не текст UTF-8."));
  if (visitTime(c.visited).empty())
    throw RecordsError(cp("Дата консультации «" + validUtf8(c.visited) + "» — не дата ГГГГ-ММ-ДД [ЧЧ:ММ]."));
  if (!c.followUp.empty() && !isDate(c.followUp))
    throw RecordsError(cp("Дата следующего приёма «" + validUtf8(c.followUp) + "» — не дата ГГГГ-ММ-ДД."));
}

int64_t PatientStore::addConsultation(const Consultation& c) {
  check(c);
  Transaction t(*this);
  // The foreign key would refuse a missing patient but accept one in the bin, so the card is
  // looked up here. Doing it inside the transaction keeps another program from deleting the card
  // before the insert.
  Statement owner(db_, "SELECT 1 FROM patients WHERE id = ? AND deleted IS NULL");
  owner.bind(1, c.patient);
  if (const int rc = owner.step(); rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) fail(rc, "");
    throw RecordsError(cp("Пациента с номером " + std::to_string(c.patient) + " нет в картотеке."));
  }
  const std::string now = localTime();
  Statement s(db_,
              "INSERT INTO consultations(patient, visited, complaints, notes, case_file, case_lines, remedy, potency,"
              " dosage, prescription, follow_up, top_remedies, created, changed)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // visitTime gives the stored form with hours and minutes; check has already made sure that it is
  // not empty.
  s.bind(1, c.patient).bind(2, visitTime(c.visited)).bind(3, c.complaints).bind(4, c.notes);
  s.bindBlob(5, c.caseFile).bind(6, encodeLines(c.lines)).bind(7, c.prescription.remedy);
  s.bind(8, c.prescription.potency).bind(9, c.prescription.dosage).bind(10, c.prescription.text);
  s.bind(11, c.followUp).bind(12, c.topRemedies).bind(13, now).bind(14, now);
  if (const int rc = s.step(); rc != SQLITE_DONE) fail(rc, "");
  const int64_t id = sqlite3_last_insert_rowid(db_);
  indexPatient(c.patient);
  t.commit();
  return id;
}

// Follows the same revision rule as updatePatient. The patient column is not written, so a
// consultation cannot be moved to another patient by saving it.
void PatientStore::updateConsultation(const Consultation& c) {
  check(c);
  Transaction t(*this);
  Statement s(db_,
              "UPDATE consultations SET visited = ?, complaints = ?, notes = ?, case_file = ?, case_lines = ?,"
              " remedy = ?, potency = ?, dosage = ?, prescription = ?, follow_up = ?, top_remedies = ?, changed = ?,"
              " revision = revision + 1 WHERE id = ? AND deleted IS NULL AND revision = ?");
  s.bind(1, visitTime(c.visited)).bind(2, c.complaints).bind(3, c.notes).bindBlob(4, c.caseFile);
  s.bind(5, encodeLines(c.lines)).bind(6, c.prescription.remedy).bind(7, c.prescription.potency);
  s.bind(8, c.prescription.dosage).bind(9, c.prescription.text).bind(10, c.followUp).bind(11, c.topRemedies);
  s.bind(12, localTime()).bind(13, c.id).bind(14, c.revision);
  if (const int rc = s.step(); rc != SQLITE_DONE) fail(rc, "");
  if (sqlite3_changes(db_) == 0) {
    if (consultation(c.id))
      throw RecordsError(cp("Консультацию тем временем изменили в другой программе; откройте её снова."));
    throw RecordsError(cp("Консультации нет в картотеке (её удалили?)."));
  }
  // The owner is read from the table and not from c.patient, which the update ignores and which
  // might differ.
  Statement owner(db_, "SELECT patient FROM consultations WHERE id = ?");
  owner.bind(1, c.id);
  if (owner.step() == SQLITE_ROW) indexPatient(owner.integer(0));
  t.commit();
}

namespace {

// readConsultation takes these columns by number, so the list and that function have to change
// together.
const char* const kConsultationColumns =
    "SELECT id, patient, visited, complaints, notes, case_file, case_lines, remedy, potency, dosage,"
    " prescription, follow_up, top_remedies, created, changed, revision FROM consultations";

Consultation readConsultation(const Statement& s) {
  Consultation c;
  c.id = s.integer(0);
  c.patient = s.integer(1);
  c.visited = s.text(2);
  c.complaints = s.text(3);
  c.notes = s.text(4);
  // case_file is a blob, and text returns its bytes unchanged.
  c.caseFile = s.text(5);
  c.lines = decodeLines(s.text(6));
  c.prescription = {s.text(7), s.text(8), s.text(9), s.text(10)};
  c.followUp = s.text(11);
  c.topRemedies = s.text(12);
  c.created = s.text(13);
  c.changed = s.text(14);
  c.revision = s.integer(15);
  return c;
}

}  // namespace

std::optional<Consultation> PatientStore::consultation(int64_t id) const {
  // The joined text is a temporary that lives to the end of this statement, long enough because
  // the constructor prepares the SQL at once.
  Statement s(db_, (std::string(kConsultationColumns) + " WHERE id = ? AND deleted IS NULL").c_str());
  s.bind(1, id);
  const int rc = s.step();
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) fail(rc, "Картотека не читается");
  return readConsultation(s);
}

// Newest first; of two visits in the same minute, the one added later comes first.
std::vector<Consultation> PatientStore::consultations(int64_t patient) const {
  Statement s(db_, (std::string(kConsultationColumns) +
                    " WHERE patient = ? AND deleted IS NULL ORDER BY visited DESC, id DESC")
                       .c_str());
  s.bind(1, patient);
  std::vector<Consultation> out;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) out.push_back(readConsultation(s));
  if (rc != SQLITE_DONE) fail(rc, "Картотека не читается");
  return out;
}

void PatientStore::deleteConsultation(int64_t id) {
  Transaction t(*this);
  Statement s(db_, "UPDATE consultations SET deleted = ? WHERE id = ? AND deleted IS NULL");
  s.bind(1, localTime()).bind(2, id);
  if (const int rc = s.step(); rc != SQLITE_DONE) fail(rc, "");
  // The row is already in the bin, so this lookup must not ask for a NULL stamp. Indexing the
  // owner again takes the consultation's words out of the search and moves last_visit back if this
  // was the latest visit.
  Statement owner(db_, "SELECT patient FROM consultations WHERE id = ?");
  owner.bind(1, id);
  if (owner.step() == SQLITE_ROW) indexPatient(owner.integer(0));
  t.commit();
}

void PatientStore::restoreConsultation(int64_t id) {
  Transaction t(*this);
  Statement s(db_, "UPDATE consultations SET deleted = NULL WHERE id = ?");
  s.bind(1, id);
  if (const int rc = s.step(); rc != SQLITE_DONE) fail(rc, "");
  Statement owner(db_, "SELECT patient FROM consultations WHERE id = ?");
  owner.bind(1, id);
  // If the patient is in the bin, this brings last_visit up to date but adds no search row;
  // restorePatient does that.
  if (owner.step() == SQLITE_ROW) indexPatient(owner.integer(0));
  t.commit();
}

// A number to compare for equality with an earlier one from the same store; a difference means
// that someone has committed. With data_version 2 and 3 own commits it is 2000009. The large
// factor keeps a few own commits from looking like a step of the other counter.
int64_t PatientStore::changeStamp() const {
  int64_t version = 0;
  pragmaInt(db_, "PRAGMA data_version", version);
  // data_version moves with the other connections' commits only.
  return version * 1000003 + commits_;
}

// ---- backups ----

void PatientStore::backupTo(const std::string& out) const {
  // The copy is made under a temporary name and renamed at the end, so a failure leaves any
  // earlier file at `out` untouched.
  const std::filesystem::path target(out);
  const std::string dir = folderOf(out);
  // The temporary file lies in the target's own folder because a rename works only within one file
  // system. mkstemp replaces the six X in place.
  std::string temporary = (std::filesystem::path(dir) / ("." + target.filename().string() + ".tarvo-XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());  // 0600
  const std::string failed = "Резервная копия " + quoted(out) + " не записана: ";
  if (fd < 0) throw RecordsError(cp(failed) + textfile::reasonText(errno));
  ::close(fd);
  sqlite3* copy = nullptr;
  int rc = sqlite3_open_v2(temporary.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    if (sqlite3_backup* b = sqlite3_backup_init(copy, "main", db_, "main")) {
      // One step copies every page under one read transaction, so the copy
      // is the file as of one moment even while another program writes.
      rc = sqlite3_backup_step(b, -1);
      // Called whatever the step returned, since it frees the backup object. Its code counts only
      // after a complete copy and turns SQLITE_DONE into SQLITE_OK.
      const int finished = sqlite3_backup_finish(b);
      if (rc == SQLITE_DONE) rc = finished;
    } else {
      // When the backup cannot start, SQLite leaves the error with the destination connection.
      rc = sqlite3_errcode(copy);
    }
  }
  // Taken before the close, because the message belongs to the connection.
  const std::string why = rc == SQLITE_OK ? "" : (copy ? sqlite3_errmsg(copy) : sqliteReason(rc));
  sqlite3_close_v2(copy);
  bool good = rc == SQLITE_OK;
  if (good) {
    const int f = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    // The contents must reach the disk before the rename. In the other order a power cut could
    // leave the final name on an incomplete file.
    good = f >= 0 && ::fsync(f) == 0;
    if (f >= 0) ::close(f);
  }
  const int saved = errno;
  if (!good || std::rename(temporary.c_str(), out.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(temporary.c_str());
    ::unlink((temporary + "-journal").c_str());
    throw RecordsError(cp(failed + (why.empty() ? cp1251::toUtf8(textfile::reasonText(good ? renameError : saved)) : why)));
  }
  // Syncing the folder makes the rename itself last through a power cut. The backup is in place by
  // now, so a failure here is not reported.
  if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }
}

std::string PatientStore::backupIfChanged() {
  if (!changed_) return "";
  // The stamp "2024-03-05 14:07:09" becomes "2024-03-05-140709", the 17 characters that backupsOf
  // expects.
  std::string stamp = localTime();
  std::replace(stamp.begin(), stamp.end(), ' ', '-');
  stamp.erase(std::remove(stamp.begin(), stamp.end(), ':'), stamp.end());
  // A second backup of the same second comes after the first: "-2", "-3"…
  // above the highest of that second there is.
  std::string name = path_ + "." + stamp + ".bak";
  const std::vector<std::string> before = backupsOf(path_);
  const std::string sameSecond = path_ + "." + stamp;
  if (!before.empty() && before.front().starts_with(sameSecond)) {
    const std::string& newest = before.front();
    // After the stamp comes either ".bak", counted as 1, or "-N.bak", where atol stops at the dot.
    // With "-2.bak" as the newest, the next name ends in "-3.bak".
    const long serial = newest[sameSecond.size()] == '-' ? std::atol(newest.c_str() + sameSecond.size() + 1) : 1L;
    name = sameSecond + "-" + std::to_string(serial + 1) + ".bak";
  }
  backupTo(name);
  // Reached only if the backup was written; after an exception the flag stays set and the next
  // call tries again.
  changed_ = false;
  const std::vector<std::string> all = backupsOf(path_);
  // The list is newest first and includes the file just made, so what lies past the first
  // kKeptBackups is the oldest.
  for (std::size_t i = kKeptBackups; i < all.size(); ++i) ::unlink(all[i].c_str());
  return name;
}

std::vector<std::string> backupsOf(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string prefix = p.filename().string() + ".";
  std::vector<std::string> names;
  // With the error code a folder that cannot be opened gives an empty list and no exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folderOf(path), ec)) {
    const std::string name = entry.path().filename().string();
    // FILE.YYYY-MM-DD-HHMMSS[-N].bak
    if (name.size() >= prefix.size() + 21 && name.starts_with(prefix) && name.ends_with(".bak") &&
        isDate(std::string_view(name).substr(prefix.size(), 10)))
      names.push_back(name);
  }
  // Newest first: the stamps sort as text, a "-N" of the same second by N.
  const auto serial = [&](const std::string& n) {
    // The stamp takes 17 characters after the prefix. The length test above, 17 plus 4 for ".bak",
    // guarantees that there is a character here to read.
    const std::size_t from = prefix.size() + 17;
    return n[from] == '-' ? std::atol(n.c_str() + from + 1) : 1L;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::string sa = a.substr(prefix.size(), 17), sb = b.substr(prefix.size(), 17);
    if (sa != sb) return sa > sb;
    // Compared as numbers, because as text "-10" would come before "-2".
    return serial(a) > serial(b);
  });
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back((std::filesystem::path(folderOf(path)) / n).string());
  return out;
}

// Returns an empty string for a good card index, otherwise the reason it is not. Unlike open, it
// takes an empty file for a fault, since a backup with nothing in it is of no use.
std::string checkFile(const std::string& path) {
  try {
    if (!checkHeader(path)) return cp("Файл " + quoted(path) + " пуст.");
  } catch (const OpenError& e) {
    return e.what();
  }
  // Read-only and immutable: no lock, no journal, nothing written beside it.
  sqlite3* db = nullptr;
  const std::string uri = fileUri(path) + "?immutable=1";
  int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  std::string message;
  if (rc != SQLITE_OK) {
    message = cp("Картотека " + quoted(path) + " не открывается: " + sqliteReason(rc));
  } else {
    // The full check reads through the pages, which open leaves out.
    const Verdict v = inspect(db, path, true);
    if (v.problem) message = v.message;
    else if (v.empty) message = cp("Файл " + quoted(path) + " пуст.");
  }
  sqlite3_close_v2(db);
  return message;
}

std::string latestGoodBackup(const std::string& path) {
  // The list is newest first, so the first file to pass is the latest good one, and older ones are
  // not read.
  for (const std::string& b : backupsOf(path))
    if (checkFile(b).empty()) return b;
  return "";
}

// Puts the backup in place of the file at `path` and returns the name under which the old one was
// set aside. A connection still open on the old file would go on working with the one set aside,
// so the store should be closed first.
std::string restoreBackup(const std::string& path, const std::string& backup) {
  std::string stamp = localTime();
  std::replace(stamp.begin(), stamp.end(), ' ', '-');
  stamp.erase(std::remove(stamp.begin(), stamp.end(), ':'), stamp.end());
  std::string aside = path + ".damaged-" + stamp;
  // Looks for a free name, adding "-2", "-3" and so on, so that a file set aside earlier is never
  // overwritten.
  for (int n = 2; textfile::exists(aside); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
  std::string bytes;
  try {
    // The whole backup is read before anything is moved; if it cannot be read, the card index
    // stays where it was.
    bytes = textfile::readAll(backup);
  } catch (const textfile::FileError& e) {
    throw RecordsError(e.what());
  }
  if (textfile::exists(path) && std::rename(path.c_str(), aside.c_str()) != 0)
    throw RecordsError(cp("Картотеку " + quoted(path) + " не удалось отложить: ") + textfile::reasonText(errno));
  // The journal of the refused file belongs to it, never to the backup.
  if (textfile::exists(path + "-wal")) std::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
  ::unlink((path + "-shm").c_str());
  try {
    textfile::AtomicFile out(path);
    out.write(bytes);
    out.commit();
    ::chmod(path.c_str(), 0600);
  } catch (const textfile::FileError& e) {
    // Undoes the steps above: the old file and its journal get their names back. The -shm file
    // needs no return, because SQLite builds it anew from the journal.
    std::rename(aside.c_str(), path.c_str());
    if (textfile::exists(aside + "-wal")) std::rename((aside + "-wal").c_str(), (path + "-wal").c_str());
    throw RecordsError(e.what());
  }
  // A file of this name exists only if there was one at `path` to set aside.
  return aside;
}

void makePrivateFolder(const std::string& folder) {
  struct stat st{};
  // lstat does not follow a symbolic link, so a link to a folder is left alone, as is a folder of
  // another user.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
  // Takes away the rights of group and others and keeps the rest: 0755 becomes 0700.
  if ((st.st_mode & 077) != 0) ::chmod(folder.c_str(), st.st_mode & 07700);
}

std::string localTime(std::optional<int64_t> seconds) {
  // Testing the optional, and not its value, keeps 0 a moment of its own and not a request for the
  // present time.
  const std::time_t t = static_cast<std::time_t>(seconds ? *seconds : nowSeconds());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  // Every field has a fixed width and the largest unit comes first, so these texts sort in order
  // of time. The bin and the backup names rely on that.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

bool isDate(std::string_view s) {
  // The length is tested first, so the positions read here and below all exist. The digits are
  // tested before any arithmetic is done on them.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (s[i] < '0' || s[i] > '9') return false;
  const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  const int m = (s[5] - '0') * 10 + (s[6] - '0');
  const int d = (s[8] - '0') * 10 + (s[9] - '0');
  // The month must be known to be from 1 to 12 before it is used as an index into days.
  if (y < 1800 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // "2024-02-29" passes, as 2024 divides by 4 and not by 100, making the limit 29. "1900-02-29"
  // fails: 1900 divides by 100 but not by 400, so the limit stays 28.
  return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace records
