// The card index of patients: what it stores and finds, its upgrades, the
// case against a changed repertory, and every damaged file and failing disk.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "fixture.h"
#include "records/casestore.h"
#include "records/patientstore.h"
#include "records/textfold.h"
#include "text/cp1251.h"

namespace {

using namespace records;
using fixture::readBytes;
using fixture::TempDir;
using fixture::writeBytes;

// Messages and engine titles reach these tests in CP1251, while the literals here are UTF-8, so
// text of that kind goes through this before it is compared or printed.
std::string utf8(const std::string& cp1251Text) { return cp1251::toUtf8(cp1251Text); }

// The id stays unset, since the store hands it out on adding. Only the surname has to be filled:
// an empty one is refused, the other two parts may be empty.
Patient card(const std::string& surname, const std::string& name = "", const std::string& patronymic = "") {
  Patient p;
  p.surname = surname;
  p.name = name;
  p.patronymic = patronymic;
  return p;
}

// The date may come with or without a time of day. The case is a fixed four-byte blob, for tests
// that look at the visit and not at its case lines.
Consultation visit(int64_t patient, const std::string& date, const std::string& complaints = "") {
  Consultation c;
  c.patient = patient;
  c.visited = date;
  c.complaints = complaints;
  c.caseFile = std::string(4, '\0');
  return c;
}

// Keeps the order of the rows, so a comparison with a literal list checks the sorting as well as
// which patients were found.
std::vector<std::string> surnames(const std::vector<PatientRow>& rows) {
  std::vector<std::string> out;
  for (const PatientRow& r : rows) out.push_back(r.surname);
  return out;
}

// Runs SQL on the file through a connection of its own (an old program, or
// another program on the same file).
void rawSql(const std::string& path, const std::string& sql) {
  // A failed ASSERT leaves only this helper, not the calling test, which then runs on with the
  // file unchanged.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // One call runs a whole string of statements separated by semicolons and stops at the first that
  // fails, which is how a schema and its rows go in together.
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  // The message is allocated by SQLite and must be released by it; null, the case after success,
  // is accepted.
  sqlite3_free(error);
  sqlite3_close(db);
}

// 1 << 20 is 1,048,576 bytes, enough to spread one value over many database pages.
const std::string kMegabyte(1 << 20, 'x');
// The explicit length 3 keeps the NUL inside the text; built from a plain literal the string would
// end after "a". A store that measured text up to the first NUL would lose the rest and fail the
// round trip.
const std::string kControls = std::string("a\0b", 3) + "\x01\x02\x07\x08\t\n\r\x1b\x7f" + "z";
// Holds letters that CP1251 lacks, an "e" followed by a combining accent, a byte order mark in
// mid-text and a right-to-left override. Converting, normalising or stripping any of them would
// change the bytes and show in the comparison.
const std::string kUnicode = "Ёж 🦔 漢字 עברית e\xCC\x81 \xEF\xBB\xBF «кавычки» \xE2\x80\xAE";
// Closes a quoted literal and starts an SQL comment, then adds the wildcards of LIKE and GLOB. It
// stays plain data only while values are bound or quoted.
const std::string kSql = "'); DROP TABLE patients; -- \" % _ * ? \\ ;";

// ---- what the card index holds ----

TEST(Records, EveryTextFieldKeepsAnyValue) {
  TempDir dir;
  auto store = PatientStore::open(dir.file("patients.sqlite"));
  const std::vector<std::string> values = {"", "Иванов", kMegabyte, kControls, kUnicode, kSql};
  using Field = std::string Patient::*;
  // Pointers to members let one loop body serve all five fields. The surname is not among them
  // because it may not be empty; it has a loop of its own below, without the empty value.
  const std::vector<Field> fields = {&Patient::name, &Patient::patronymic, &Patient::phone, &Patient::email,
                                     &Patient::notes};
  for (Field f : fields)
    for (const std::string& v : values) {
      Patient p = card("Фамилия");
      p.*f = v;
      const int64_t id = store->addPatient(p);
      const auto back = store->patient(id);
      ASSERT_TRUE(back);
      EXPECT_EQ((*back).*f, v);
      // The update is given the card built here with just its id filled in, not one read back, so
      // a freshly added card has to accept that.
      p.id = id;
      // The appended "2" makes the new value differ from the stored one, even for the empty
      // string, so an update that did nothing would be noticed.
      p.*f = v + "2";
      store->updatePatient(p);
      EXPECT_EQ((*store->patient(id)).*f, v + "2");
    }
  for (const std::string& v : {std::string("Иванов"), kMegabyte, kControls, kUnicode, kSql}) {
    const int64_t id = store->addPatient(card(v));
    EXPECT_EQ(store->patient(id)->surname, v);
  }
  // The tables are all still there after the metacharacters.
  EXPECT_EQ(store->search("").size(), fields.size() * values.size() + 5);
}

TEST(Records, CardFieldsAreChecked) {
  TempDir dir;
  auto store = PatientStore::open(dir.file("patients.sqlite"));
  struct Case {
    std::string surname, born, sex;
    bool accepted;
  };
  // 2000 is a leap year and 1900 is not, so 29 February is accepted for one and refused for the
  // other. Months and days need two digits, the sex is a small "m" or "f" or empty, and a surname
  // of blanks counts as empty. The last surname is not valid UTF-8.
  const std::vector<Case> cases = {
      {"Петров", "", "", true},           {"Петров", "1970-01-31", "m", true}, {"Петров", "2000-02-29", "f", true},
      {"", "", "", false},                {" \t", "", "", false},              {"Петров", "1900-02-29", "", false},
      {"Петров", "1970-13-01", "", false}, {"Петров", "1970-1-1", "", false}, {"Петров", "вчера", "", false},
      {"Петров", "", "x", false},          {"Петров", "", "M", false},         {"\xFF\xFE", "", "", false},
  };
  for (const Case& c : cases) {
    Patient p = card(c.surname);
    p.born = c.born;
    p.sex = c.sex;
    if (c.accepted) {
      const auto back = store->patient(store->addPatient(p));
      EXPECT_EQ(back->born, c.born);
      EXPECT_EQ(back->sex, c.sex);
      EXPECT_FALSE(back->created.empty());
    } else {
      EXPECT_THROW(store->addPatient(p), RecordsError) << c.surname << " " << c.born << " " << c.sex;
    }
  }
  // Three of the twelve cases are accepted, so a count of 3 shows that a refused card leaves no
  // row behind.
  EXPECT_EQ(store->search("").size(), 3u);
}

TEST(Records, ConsultationFieldsRoundTrip) {
  TempDir dir;
  auto store = PatientStore::open(dir.file("patients.sqlite"));
  const int64_t id = store->addPatient(card("Сидоров"));
  for (const std::string& v : {std::string(), kMegabyte, kControls, kUnicode, kSql}) {
    Consultation c = visit(id, "2026-12-30 14:05", v);
    c.notes = v;
    // The length 4 carries the zero bytes into the string; the case is a blob, so it must come
    // back byte for byte whatever follows them.
    c.caseFile = std::string("\x01\0\0\0", 4) + v;  // any bytes
    c.lines = {{"ГОЛОВА PAIN " + v, 1}, {kUnicode, 8}};
    c.prescription = {"Sulph." + v, "30C", "3 гранулы " + v, v};
    c.followUp = "2027-01-15";
    c.topRemedies = "Sulph., Calc., Lyc.";
    const int64_t cid = store->addConsultation(c);
    auto back = store->consultation(cid);
    ASSERT_TRUE(back);
    // The id and both timestamps are set by the store, so they are copied over before the whole
    // records are compared; the remaining fields are then checked by one comparison.
    c.id = cid;
    c.created = back->created;
    c.changed = back->changed;
    // Tabs and line ends in a title are kept as blanks.
    for (StoredLine& l : c.lines)
      for (char& ch : l.title)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    EXPECT_EQ(*back, c);
    // The added mark guarantees a change even where the complaint was empty.
    c.complaints += "!";
    store->updateConsultation(c);
    EXPECT_EQ(store->consultation(cid)->complaints, c.complaints);
  }
  struct DateCase {
    std::string visited, followUp;
    bool accepted;
  };
  // The visit date is required and its time optional, up to 23:59; 24:00 is refused. The follow-up
  // is a bare date or empty, and 2027 has no 29 February. The form 30.12.2026 is refused, because
  // dates are kept year first and so sort as text.
  for (const DateCase& d : std::vector<DateCase>{{"2026-12-30", "", true},
                                                 {"2026-12-30 23:59", "2027-02-28", true},
                                                 {"2026-12-30 24:00", "", false},
                                                 {"", "", false},
                                                 {"2026-12-30", "2027-02-29", false},
                                                 {"30.12.2026", "", false}}) {
    Consultation c = visit(id, d.visited);
    c.followUp = d.followUp;
    if (d.accepted)
      EXPECT_NO_THROW(store->addConsultation(c)) << d.visited;
    else
      EXPECT_THROW(store->addConsultation(c), RecordsError) << d.visited << " " << d.followUp;
  }
  // A visit given without a time is stored at midnight, so the stored dates share one format and
  // sort correctly against each other.
  EXPECT_EQ(store->consultation(store->addConsultation(visit(id, "2026-01-02")))->visited, "2026-01-02 00:00");
  // The file holds a single patient, so an id 100 higher belongs to nobody; the consultation must
  // be refused rather than stored without an owner.
  EXPECT_THROW(store->addConsultation(visit(id + 100, "2026-01-02")), RecordsError);
}

TEST(Records, ConsultationsNewestFirst) {
  TempDir dir;
  auto store = PatientStore::open(dir.file("patients.sqlite"));
  const int64_t a = store->addPatient(card("Андреев"));
  const int64_t b = store->addPatient(card("Борисов"));
  // Entered as May, November, July, so neither the order of entry nor its reverse gives the
  // expected list.
  store->addConsultation(visit(a, "2026-05-01 10:00", "первая"));
  store->addConsultation(visit(a, "2026-11-20 09:30", "третья"));
  store->addConsultation(visit(a, "2026-07-15 12:00", "вторая"));
  store->addConsultation(visit(b, "2026-12-01 12:00", "чужая"));
  std::vector<std::string> order;
  for (const Consultation& c : store->consultations(a)) order.push_back(c.complaints);
  EXPECT_EQ(order, (std::vector<std::string>{"третья", "вторая", "первая"}));
  const auto rows = store->search("");
  ASSERT_EQ(rows.size(), 2u);
  // The last visit is the latest date, not the visit entered last: July was added after November.
  // It carries the day without the time.
  EXPECT_EQ(rows[0].lastVisit, "2026-11-20");
  EXPECT_EQ(rows[1].lastVisit, "2026-12-01");
}

// ---- the search ----

TEST(Records, SearchFoldsCaseAndYo) {
  TempDir dir;
  auto store = PatientStore::open(dir.file("patients.sqlite"));
  Patient elkin = card("Ёлкин", "Пётр", "Семёнович");
  elkin.phone = "+7 (912) 123-45-67";
  elkin.notes = "аллергия на пыльцу";
  const int64_t e = store->addPatient(elkin);
  const int64_t s = store->addPatient(card("Елкова", "Анна"));
  store->addPatient(card("Смирнов", "Иван"));
  // The words of a complaint belong to the patient of the consultation: this one makes Елкова
  // findable by "мигрень".
  store->addConsultation(visit(s, "2026-10-10", "мигрень по утрам, тошнота"));
  struct Case {
    std::string typed;
    std::vector<std::string> found;
  };
  // Typed words match from their beginning, with case and ё folded on both sides, so "ёлкова"
  // finds Елкова. "7912123" matches only with the punctuation of the phone left out, as
  // 79121234567. Several words must all fit one patient but may come from different fields: "тошн
  // елк" joins a complaint with a surname, while "тошн смирнов" finds nobody. Ёлкин is listed
  // before Елкова because "елкин" sorts before "елкова".
  const std::vector<Case> cases = {
      {"Ёлкин", {"Ёлкин"}},
      {"ЁЛКИН", {"Ёлкин"}},
      {"елкин", {"Ёлкин"}},
      {"ЕЛК", {"Ёлкин", "Елкова"}},
      {"ёлкова", {"Елкова"}},
      {"петр семенович", {"Ёлкин"}},
      {"ПЁТР", {"Ёлкин"}},
      {"912", {"Ёлкин"}},
      {"7912123", {"Ёлкин"}},
      {"пыльц", {"Ёлкин"}},
      {"мигрень", {"Елкова"}},
      {"тошн елк", {"Елкова"}},
      {"тошн смирнов", {}},
      {"  иван  ", {"Смирнов"}},
      {"", {"Ёлкин", "Елкова", "Смирнов"}},
  };
  for (const Case& c : cases) EXPECT_EQ(surnames(store->search(c.typed)), c.found) << c.typed;
  // A changed card and a changed complaint are found by their new words.
  elkin.id = e;
  elkin.surname = "Ёлочкин";
  store->updatePatient(elkin);
  EXPECT_EQ(surnames(store->search("елочкин")), (std::vector<std::string>{"Ёлочкин"}));
  // The old surname must be gone from the index, not merely joined by the new one. The trailing
  // blank must not turn the query into an empty one, which would list everybody.
  EXPECT_TRUE(store->search("ёлкин ").empty());
}

TEST(Records, SearchTakesAnyTextAsWords) {
  TempDir dir;
  auto store = PatientStore::open(dir.file("patients.sqlite"));
  store->addPatient(card("O'Brien"));
  store->addPatient(card("Smith"));
  // These are operators, column filters, unbalanced quotes and brackets of the full-text query
  // language, and bytes that are not UTF-8. Passed on raw, several would be syntax errors; here
  // the search must accept them as text.
  for (const std::string& typed :
       {kSql, std::string("\""), std::string("\"\""), std::string("*"), std::string("a OR b"), std::string("NOT"),
        std::string("AND"), std::string("NEAR(a b)"), std::string("^"), std::string("surname:x"),
        std::string("\xFF\xFE"), kControls, kUnicode, std::string("(((")})
    EXPECT_NO_THROW(store->search(typed)) << typed;
  EXPECT_EQ(surnames(store->search("o'brien")), (std::vector<std::string>{"O'Brien"}));
  // A word that ends in an apostrophe still matches as the beginning of O'Brien.
  EXPECT_EQ(surnames(store->search("o'")), (std::vector<std::string>{"O'Brien"}));
  EXPECT_TRUE(store->search("a OR smith").empty());  // every word is required, OR is one
  // Both cards are still there after the SQL text was used as a query.
  EXPECT_EQ(store->search("").size(), 2u);
}

TEST(Records, ListsSortBySurnameOrLastVisit) {
  TempDir dir;
  auto store = PatientStore::open(dir.file("patients.sqlite"));
  // A small first letter and a Ё are what the folding has to deal with. By raw code points Ёжиков
  // would come before Абрамов, since Ё lies ahead of А, and "жуков" after every capital.
  const int64_t zh = store->addPatient(card("жуков"));
  const int64_t yo = store->addPatient(card("Ёжиков"));
  store->addPatient(card("Егоров"));
  const int64_t a = store->addPatient(card("Абрамов"));
  store->addPatient(card("Abbot"));
  store->addConsultation(visit(yo, "2026-03-01"));
  store->addConsultation(visit(zh, "2026-09-01"));
  store->addConsultation(visit(a, "2025-01-01"));
  // Sorted by the folded key: Latin before Cyrillic, then "егоров" before "ежиков" because г
  // precedes ж.
  EXPECT_EQ(surnames(store->search("")), (std::vector<std::string>{"Abbot", "Абрамов", "Егоров", "Ёжиков", "жуков"}));
  // Newest visit first. Abbot and Егоров have no visit, so they come last, in surname order
  // between themselves.
  EXPECT_EQ(surnames(store->search("", Order::LastVisit)),
            (std::vector<std::string>{"жуков", "Ёжиков", "Абрамов", "Abbot", "Егоров"}));
}

TEST(Records, FoldingHelpers) {
  // Replaces ё and Ё but leaves the case alone; lowering the case is added by sortKey, as the next
  // check shows.
  EXPECT_EQ(foldYo("Ёлка ёж ЁЁ"), "Елка еж ЕЕ");
  EXPECT_EQ(sortKey("ЁЛКА Ab"), "елка ab");
  // Each word is put in quotes, so operators lose their meaning, and gets a star, so it matches as
  // a beginning. A quote inside a word is doubled: a"b becomes "a""b"*.
  EXPECT_EQ(searchQuery("  ёж  a\"b "), "\"еж\"* \"a\"\"b\"*");
  // Blanks alone give an empty query, and that is what makes such a search list everybody instead
  // of failing.
  EXPECT_EQ(searchQuery(" \t\n"), "");
  // Each bad byte becomes U+FFFD, including a lead byte at the very end with nothing after it. The
  // literals are split before "b" because b is a hex digit and would otherwise be read as part of
  // the escape.
  EXPECT_EQ(validUtf8("a\xFF" "b\xD0"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_TRUE(isUtf8(kUnicode));
  // In order: a slash in two bytes instead of one, a surrogate, a code point above U+10FFFF, and a
  // slash in three bytes. All have plausible lead and continuation bytes, so a check of the bit
  // patterns alone would let them through.
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80\xAF"}) EXPECT_FALSE(isUtf8(bad));
  EXPECT_EQ(digitsOf("+7 (912) 1"), "79121");
}

// ---- the bin ----

TEST(Records, DeletedGoesToTheBinAndComesBack) {
  TempDir dir;
  const std::string path = dir.file("patients.sqlite");
  auto store = PatientStore::open(path);
  const int64_t a = store->addPatient(card("Алексеев"));
  const int64_t b = store->addPatient(card("Белов"));
  const int64_t ca = store->addConsultation(visit(a, "2026-01-01", "кашель"));
  const int64_t cb = store->addConsultation(visit(b, "2026-01-02", "насморк"));
  // Deleting a patient hides the consultations too: a search for the complaint finds nothing,
  // though the consultation itself was not deleted. Restoring the card brings both back.
  store->deletePatient(a);
  EXPECT_FALSE(store->patient(a));
  EXPECT_TRUE(store->search("кашель").empty());
  EXPECT_EQ(surnames(store->binnedPatients()), (std::vector<std::string>{"Алексеев"}));
  store->restorePatient(a);
  EXPECT_EQ(surnames(store->search("кашель")), (std::vector<std::string>{"Алексеев"}));
  store->deleteConsultation(cb);
  EXPECT_TRUE(store->consultations(b).empty());
  EXPECT_TRUE(store->search("насморк").empty());
  // Белов had a single visit, so binning it has to empty the last visit kept on the card as well.
  EXPECT_EQ(store->search("белов")[0].lastVisit, "");
  {
    const auto bin = store->bin();
    ASSERT_EQ(bin.size(), 1u);
    // The bin lists patients and consultations together; this flag tells them apart, and a
    // consultation is titled with the surname and the time of its visit.
    EXPECT_FALSE(bin[0].patient);
    EXPECT_EQ(bin[0].id, cb);
    EXPECT_EQ(bin[0].title, "Белов, 2026-01-02 00:00");
  }
  store->restoreConsultation(cb);
  EXPECT_EQ(store->consultations(b).size(), 1u);
  // Empty although two things were deleted above: the patient restored earlier has left the bin as
  // well.
  EXPECT_TRUE(store->bin().empty());
  // After 30 days in the bin they are gone for good, with the consultations.
  store->deletePatient(a);
  store->deleteConsultation(cb);
  // Closed first, because the old entries are cleared on opening, so the changed dates take effect
  // when the file is opened again.
  store.reset();
  // The bin goes by the date in "deleted", so setting it far back stands in for a wait of 30 days.
  // The WHERE clauses keep live rows out of the bin.
  rawSql(path, "UPDATE patients SET deleted = '2000-01-01 00:00:00' WHERE deleted IS NOT NULL;"
               "UPDATE consultations SET deleted = '2000-01-01 00:00:00' WHERE deleted IS NOT NULL;");
  store = PatientStore::open(path);
  // Restoring an id that is gone for good must do nothing: no exception, and no row coming back.
  store->restorePatient(a);
  store->restoreConsultation(cb);
  EXPECT_FALSE(store->patient(a));
  // This consultation was never deleted itself; it goes with its patient.
  EXPECT_FALSE(store->consultation(ca));
  EXPECT_TRUE(store->consultations(b).empty());
  // Only the consultation of Белов was in the bin, so the card has to survive the clearing.
  EXPECT_TRUE(store->patient(b));
}

// ---- the file ----

TEST(Records, FileIsPrivateInWalModeWithForeignKeys) {
  TempDir dir;
  const std::string path = dir.file("patients.sqlite");
  ::umask(022);
  // With the umask set above, a file created the ordinary way would get 0644. The 0600 expected
  // below must therefore come from the store.
  auto store = PatientStore::open(path);
  store->addPatient(card("Кузнецов"));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  sqlite3_stmt* s = nullptr;
  // Asked through the store's own connection, because foreign_keys is a setting of a connection
  // and not of the file; another connection would answer for itself.
  sqlite3_prepare_v2(store->handle(), "PRAGMA journal_mode", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_prepare_v2(store->handle(), "PRAGMA foreign_keys", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 1);
  sqlite3_finalize(s);
  // A file made by hand with wider bits is tightened; so is the program's folder.
  store.reset();
  ::chmod(path.c_str(), 0644);
  // The returned store is dropped at once; opening alone has to tighten the bits.
  PatientStore::open(path);
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string own = dir.file("own");
  std::filesystem::create_directory(own);
  ::chmod(own.c_str(), 0755);
  makePrivateFolder(own);
  ::stat(own.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string link = dir.file("link");
  const std::string shared = dir.file("shared");
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0755);
  std::filesystem::create_directory_symlink(shared, link);
  // The folder behind a link belongs to someone else's arrangement, so its bits must stay at 0755,
  // unlike those of the real folder above.
  makePrivateFolder(link);
  ::stat(shared.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// The first released schema, as its files are on users' disks.
const char* const kVersion1 =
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
    "CREATE INDEX consultations_binned ON consultations(deleted) WHERE deleted IS NOT NULL;"
    "PRAGMA application_id = 1416787568; PRAGMA journal_mode = WAL; PRAGMA user_version = 1;";

TEST(Records, EveryEarlierVersionIsUpgradedInPlace) {
  TempDir dir;
  // Version 0: an empty file, as a first start finds none.
  const std::string v0 = dir.file("v0.sqlite");
  // A file of zero bytes is a valid empty database to SQLite, so it has to get the full schema
  // instead of being refused as damaged.
  writeBytes(v0, "");
  PatientStore::open(v0)->addPatient(card("Нулев"));
  // The store of the line before was destroyed at the end of its statement, so this one reads the
  // card back from the disk.
  EXPECT_EQ(surnames(PatientStore::open(v0)->search("нулев")), (std::vector<std::string>{"Нулев"}));

  // Version 1: the tables without the search index.
  const std::string v1 = dir.file("v1.sqlite");
  // Удалов is in the bin with a date in 2099, so clearing the bin on opening cannot remove the
  // row. If the search finds nobody, the upgrade has kept binned cards out of the new index. The
  // consultation names patient 1, the id of the first row inserted.
  rawSql(v1, std::string(kVersion1) +
                 "INSERT INTO patients(surname, name, sort_key, created, changed)"
                 " VALUES ('Ёлкин', 'Пётр', 'елкин', '2026-01-01 10:00:00', '2026-01-01 10:00:00');"
                 "INSERT INTO patients(surname, sort_key, created, changed, deleted)"
                 " VALUES ('Удалов', 'удалов', '2026-01-01', '2026-01-01', '2099-01-01 00:00:00');"
                 "INSERT INTO consultations(patient, visited, complaints, case_file, case_lines, created, changed)"
                 " VALUES (1, '2026-02-03 11:00', 'бессонница', x'00000000', '', '2026', '2026');");
  auto store = PatientStore::open(v1);
  // The old tables had no index, so a hit by surname and one by complaint show that the upgrade
  // indexed the existing rows of both tables.
  EXPECT_EQ(surnames(store->search("елкин")), (std::vector<std::string>{"Ёлкин"}));
  EXPECT_EQ(surnames(store->search("бессонн")), (std::vector<std::string>{"Ёлкин"}));
  EXPECT_TRUE(store->search("удалов").empty());
  EXPECT_EQ(store->consultations(1).at(0).visited, "2026-02-03 11:00");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(store->handle(), "PRAGMA user_version", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // Compared with the constant and not a number, so the check still holds when the schema moves
  // on.
  EXPECT_EQ(sqlite3_column_int(s, 0), kSchemaVersion);
  sqlite3_finalize(s);
}

// Opening must fail with this problem and leave every byte as it was.
void expectRefused(const std::string& path, Problem problem, const std::string& why) {
  // Opening may write in several ways, by upgrading, clearing the bin or switching the journal
  // mode. Comparing the bytes before and after shows that the refusal came ahead of them.
  const std::string before = readBytes(path);
  // A journal left beside a refused file would be a change too, so its presence must be the same
  // before and after.
  const bool walBefore = std::filesystem::exists(path + "-wal");
  try {
    PatientStore::open(path);
    ADD_FAILURE() << why << ": opened";
  } catch (const OpenError& e) {
    // An exception of another type is not caught here and fails the calling test.
    EXPECT_EQ(e.problem, problem) << why << ": " << utf8(e.what());
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  EXPECT_EQ(readBytes(path), before) << why;
  EXPECT_EQ(std::filesystem::exists(path + "-wal"), walBefore) << why;
  // checkFile answers with a description of the problem, or an empty string for a sound file, so
  // it has to object to the same files that opening refuses.
  EXPECT_FALSE(checkFile(path).empty()) << why;
}

// A small card index closed cleanly, its bytes all in the one file.
std::string goodFile(const TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  auto store = PatientStore::open(path);
  // 40 cards with 300 letters in the name and 500 in the complaint make at least 32,000 bytes of
  // text, so the file has many pages to cut and flip.
  for (int i = 0; i < 40; ++i) {
    const int64_t id = store->addPatient(card("Пациент" + std::to_string(i), std::string(300, 'a')));
    store->addConsultation(visit(id, "2026-01-01", std::string(500, 'b')));
  }
  // When its last connection closes, SQLite moves the journal into the main file and removes it.
  // Without that, a copy of the one file could lack the latest changes.
  store.reset();
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_EQ(checkFile(path), "");
  return path;
}

TEST(Records, DamagedForeignAndNewerFilesAreRefusedUntouched) {
  TempDir dir;
  const std::string good = goodFile(dir, "good.sqlite");
  const std::string bytes = readBytes(good);
  // The cuts and flips below count in pages of 4096 bytes; a smaller file would leave the loop
  // that starts at 4096 with little to do.
  ASSERT_GT(bytes.size(), 8192u);
  const std::string path = dir.file("patients.sqlite");
  // Truncated anywhere.
  for (std::size_t size : {std::size_t{10}, std::size_t{99}, std::size_t{100}, std::size_t{4095}, bytes.size() / 2,
                           bytes.size() - 4096, bytes.size() - 1}) {
    // The SQLite header is 100 bytes long, so 99 and 100 lie on either side of its end, and 4095
    // is one byte short of a first page. The last sizes lose half the file, one page and one byte.
    // Even 10 bytes, a mere piece of the signature, count as damage and not as a foreign file.
    writeBytes(path, bytes.substr(0, size));
    expectRefused(path, Problem::Damaged, "truncated to " + std::to_string(size));
  }
  // Bytes of the header and of the schema page flipped.
  for (std::size_t offset : {std::size_t{0}, std::size_t{16}, std::size_t{18}, std::size_t{21}, std::size_t{28},
                             std::size_t{68}, std::size_t{100}}) {
    std::string flipped = bytes;
    // XOR with a value other than zero always changes the byte, whatever it held, so no round
    // tests an intact file by accident.
    flipped[offset] = static_cast<char>(flipped[offset] ^ 0x5A);
    writeBytes(path, flipped);
    // The first 16 bytes are SQLite's signature and offset 68 belongs to the application id. A
    // change there makes the file look like another program's; the other offsets describe pages
    // and sizes, so they mean damage.
    expectRefused(path, offset < 16 ? Problem::Foreign : offset == 68 ? Problem::Foreign : Problem::Damaged,
                  "flipped at " + std::to_string(offset));
  }
  // Any other flip: the file opens or is refused, never crashes, and a
  // refused file stays as it was; checkFile reads every page.
  for (std::size_t offset = 4096; offset < bytes.size(); offset += 997) {
    std::string flipped = bytes;
    flipped[offset] = static_cast<char>(~flipped[offset]);
    writeBytes(path, flipped);
    try {
      auto store = PatientStore::open(path);
      (void)store->search("пациент");
    } catch (const RecordsError&) {
      // Damage may be met on opening or only in the search; in both cases the file must still hold
      // the bytes written above.
      EXPECT_EQ(readBytes(path), flipped) << offset;
    }
    // The next round writes new bytes to the same path, and a journal left from this one would be
    // taken as belonging to them. Removing a file that does not exist is no error.
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
  }
  // Not a card index at all.
  writeBytes(path, "Фамилия;Имя\nИванов;Иван\n");
  expectRefused(path, Problem::Foreign, "text file");
  // SQLite would refuse to create a table in the text file, so the path is cleared first.
  std::filesystem::remove(path);
  // A perfectly sound database, but without the application id of a card index, so it is foreign
  // and not damaged.
  rawSql(path, "CREATE TABLE notes(x); INSERT INTO notes VALUES (1);");
  expectRefused(path, Problem::Foreign, "another program's database");
  // A newer schema: refused, not upgraded down.
  writeBytes(path, bytes);
  // The number must stay above kSchemaVersion. Once the schema itself reaches 3, this file would
  // no longer be newer and the number has to rise.
  rawSql(path, "PRAGMA user_version = 3");
  expectRefused(path, Problem::Newer, "newer schema");
}

TEST(Records, MissingOrReadOnlyFolderIsAClearError) {
  TempDir dir;
  try {
    PatientStore::open(dir.file("no-such-folder/patients.sqlite"));
    ADD_FAILURE();
  } catch (const OpenError& e) {
    EXPECT_EQ(e.problem, Problem::Unavailable);
  }
  // The missing folder must not be created as a side effect of the failed open.
  EXPECT_FALSE(std::filesystem::exists(dir.file("no-such-folder")));

  // A folder the user may not write to, with and without a file in it. The
  // superuser may write anywhere, so the check runs as nobody then.
  const std::string folder = dir.file("locked");
  // Locked only after a good file is inside, and unlocked again at the end of the test, since
  // entries cannot be removed from a folder without write permission.
  std::filesystem::create_directory(folder);
  const std::string existing = goodFile(dir, "locked/patients.sqlite");
  ::chmod(existing.c_str(), 0644);
  ::chmod(folder.c_str(), 0555);
  ::chmod(dir.path().c_str(), 0755);
  const std::string before = readBytes(existing);
  // A process that gives up the superuser's rights cannot take them back, so this happens in a
  // child. It leaves through _exit, which skips the destructors; the child's copy of TempDir would
  // otherwise clean up the folder the parent still uses.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Status 3 is
    // also what both bits below give together, so any value but 0 is a failure.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // Bit 1 means that a file was opened, bit 2 that the problem or the message was wrong.
    int status = 0;
    for (const std::string& path : {existing, folder + "/new.sqlite"}) {
      try {
        PatientStore::open(path);
        status |= 1;
      } catch (const OpenError& e) {
        if (e.problem != Problem::Unavailable || std::string(e.what()).empty()) status |= 2;
      }
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit status, so a crash is reported here and not mistaken
  // for a result.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readBytes(existing), before);
  EXPECT_FALSE(std::filesystem::exists(folder + "/new.sqlite"));
  ::chmod(folder.c_str(), 0755);
}

// Fills the store until a change is refused; the refused change leaves
// nothing behind, the earlier ones are all there, and the store goes on.
void fillUntilFull(const std::string& path, const PatientStore::Options& options, bool spaceAfter) {
  auto store = PatientStore::open(path, options);
  // Counts the rounds in which both the patient and the consultation were stored.
  int stored = 0;
  std::string message;
  // The upper bound ends the loop if the limit never takes effect; the empty message is then
  // reported as "never full".
  for (; stored < 100000; ++stored) {
    try {
      const int64_t id = store->addPatient(card("Пациент" + std::to_string(stored), std::string(20000, 'n')));
      store->addConsultation(visit(id, "2026-01-01", std::string(20000, 'c')));
    } catch (const RecordsError& e) {
      message = utf8(e.what());
      break;
    }
  }
  ASSERT_FALSE(message.empty()) << "never full";
  // The message has to say two things: that there is no space, and that the card index stayed as
  // it was.
  EXPECT_NE(message.find("нет места"), std::string::npos) << message;
  EXPECT_NE(message.find("осталась прежней"), std::string::npos) << message;
  // With 7 full rounds there are 7 rows if the eighth patient was refused, and 8 if the patient
  // went in and the consultation was refused.
  const auto rows = store->search("");
  // The patient of a refused consultation was stored before it, in its own change.
  EXPECT_TRUE(rows.size() == static_cast<std::size_t>(stored) || rows.size() == static_cast<std::size_t>(stored) + 1);
  // Words match by their beginning, but the numbers have no leading zeros, so "пациент0" fits the
  // first card alone and not Пациент10.
  EXPECT_EQ(store->search("пациент0").size(), 1u);
  // Writing a card back at its old size must work under a page limit. On a truly full disk even
  // that needs room for the journal, so it is not asked there.
  if (spaceAfter) {
    EXPECT_NO_THROW(store->updatePatient(*store->patient(rows[0].id)));
  }
  store.reset();
  // Opened without the limit, and counted again, to show that the refused change did not come to
  // light later and no stored one was lost.
  auto again = PatientStore::open(path);
  EXPECT_EQ(again->search("").size(), rows.size());
}

TEST(Records, FullDiskRefusesTheChangeAndKeepsTheFile) {
  TempDir dir;
  PatientStore::Options small;
  // With pages of 4096 bytes this is about 1.2 MB. A round stores over 40,000 bytes, so the limit
  // is met after some 30 rounds at most.
  small.maxPageCount = 300;
  fillUntilFull(dir.file("limited.sqlite"), small, true);
  // A real full file system, where one can be mounted.
  const std::string mountPoint = dir.file("tmpfs");
  std::filesystem::create_directory(mountPoint);
  // Mounting needs the superuser. Without it the test is reported as skipped, though the part with
  // the page limit has already run.
  if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no file system to fill";
  // A failed ASSERT returns from the helper only, so the unmounting after this call still takes
  // place.
  fillUntilFull(mountPoint + "/patients.sqlite", {}, false);
  ::umount2(mountPoint.c_str(), MNT_DETACH);
}

TEST(Records, KilledDuringSavesKeepsEveryCommittedChange) {
  TempDir dir;
  const std::string path = dir.file("patients.sqlite");
  PatientStore::open(path)->addPatient(card("Первый"));
  for (int round = 0; round < 6; ++round) {
    // The pipe carries the ids of committed changes out of the child, and what was written to it
    // outlives the kill.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The parent has no store open here, as an SQLite connection must not be carried across a
    // fork. It opens one after the child is dead and closes it before the next round.
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeEnds[0]);
      auto store = PatientStore::open(path);
      // The loop has no end of its own: the child runs until it is killed or the pipe fails.
      for (int i = 0;; ++i) {
        const int64_t id = store->addPatient(card("Р" + std::to_string(round) + "-" + std::to_string(i)));
        Consultation c = visit(id, "2026-01-01", std::string(3000 + i % 5000, 'k'));
        const int64_t cid = store->addConsultation(c);
        // The pair is sent only after both calls have returned, so each id read by the parent
        // stands for a finished change. 16 bytes go into a pipe in one piece, so the kill cannot
        // leave half a pair.
        const int64_t ids[2] = {id, cid};
        if (::write(pipeEnds[1], ids, sizeof ids) != sizeof ids) ::_exit(1);
      }
    }
    ::close(pipeEnds[1]);
    // Killed some time after its first committed change, however busy the
    // machine is, at a different moment each round.
    std::vector<int64_t> committed;
    // The first read blocks until a change is committed. The waits then run from 5 ms in round 0
    // to 80 ms in round 5. The reading after the kill comes to an end because the parent has
    // closed its own writing end.
    int64_t ids[2];
    if (::read(pipeEnds[0], ids, sizeof ids) == sizeof ids) committed.insert(committed.end(), ids, ids + 2);
    ::usleep(5000 + 15000 * round);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    while (::read(pipeEnds[0], ids, sizeof ids) == sizeof ids) committed.insert(committed.end(), ids, ids + 2);
    ::close(pipeEnds[0]);
    ASSERT_FALSE(committed.empty()) << round;
    auto store = PatientStore::open(path);
    // The list holds pairs, a patient followed by the consultation. A change committed but not yet
    // reported may exist besides; it is neither required nor forbidden.
    for (std::size_t i = 0; i < committed.size(); i += 2) {
      ASSERT_TRUE(store->patient(committed[i])) << round << " " << i;
      ASSERT_TRUE(store->consultation(committed[i + 1])) << round << " " << i;
    }
    store.reset();
    // The surviving rows are not enough: the file must also pass the full check after the journal
    // was recovered.
    EXPECT_EQ(checkFile(path), "");
  }
}

// ---- two programs on one file ----

TEST(Records, TwoProgramsSeeEachOthersChanges) {
  TempDir dir;
  const std::string path = dir.file("patients.sqlite");
  auto first = PatientStore::open(path);
  auto second = PatientStore::open(path);
  // The stamp must hold still while nothing happens and change when the other connection writes,
  // so it can serve to notice that a list needs reading again.
  const int64_t stamp = second->changeStamp();
  EXPECT_EQ(second->changeStamp(), stamp);
  first->addPatient(card("Общий"));
  EXPECT_NE(second->changeStamp(), stamp);
  EXPECT_EQ(surnames(second->search("общий")), (std::vector<std::string>{"Общий"}));
  // A card changed by one is not overwritten by the other's older copy.
  Patient mine = *first->patient(1), theirs = *second->patient(1);
  mine.phone = "111";
  first->updatePatient(mine);
  theirs.notes = "заметка";
  // The two changed different fields, yet the save is refused, because an update writes the whole
  // card and would put the old phone back.
  EXPECT_THROW(second->updatePatient(theirs), RecordsError);
  EXPECT_EQ(second->patient(1)->phone, "111");
  // Reading the card again is the way out of a refusal: the fresh copy carries the other's phone,
  // so the save goes through and both changes last.
  theirs = *second->patient(1);
  theirs.notes = "заметка";
  EXPECT_NO_THROW(second->updatePatient(theirs));
  EXPECT_EQ(first->patient(1)->phone, "111");
  EXPECT_EQ(first->patient(1)->notes, "заметка");
  const int64_t visitId = first->addConsultation(visit(1, "2026-01-01", "первая"));
  // The same rule for consultations: the complaint saved by the first must survive the older copy
  // in which only the notes differ.
  Consultation a = *first->consultation(visitId), b = *second->consultation(visitId);
  a.complaints = "от первой";
  first->updateConsultation(a);
  b.notes = "от второй";
  EXPECT_THROW(second->updateConsultation(b), RecordsError);
  EXPECT_EQ(second->consultation(visitId)->complaints, "от первой");
  // A writer that holds the file makes the other wait, then go on.
  sqlite3_exec(first->handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::usleep(300000);
    ::_exit(0);
  }
  // The lock is let go from another thread after 0.3 seconds, while the main thread is held up in
  // addPatient. That call succeeds only if the store waits for the lock instead of failing at
  // once. The thread is joined before the first store is used again.
  std::thread release([&] {
    ::usleep(300000);
    sqlite3_exec(first->handle(), "COMMIT", nullptr, nullptr, nullptr);
  });
  EXPECT_NO_THROW(second->addPatient(card("Второй")));
  release.join();
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(first->search("").size(), 2u);
}

// ---- backups ----

TEST(Records, BackupsAreConsistentAndTheLastTenKept) {
  TempDir dir;
  const std::string path = dir.file("patients.sqlite");
  auto store = PatientStore::open(path);
  // An empty result means that no backup was made; otherwise the path of the new one is returned.
  EXPECT_EQ(store->backupIfChanged(), "");  // nothing changed yet
  const int64_t id = store->addPatient(card("Резервов"));
  store->addConsultation(visit(id, "2026-01-01", "жалобы"));
  const std::string copy = dir.file("copy.sqlite");
  // Copied while the store is open, when recent changes may still be in the journal. The copy must
  // hold them all the same and open as a card index of its own.
  store->backupTo(copy);
  EXPECT_EQ(checkFile(copy), "");
  EXPECT_EQ(surnames(PatientStore::open(copy)->search("жалоб")), (std::vector<std::string>{"Резервов"}));
  EXPECT_THROW(store->backupTo(dir.file("no-such-folder/copy.sqlite")), RecordsError);

  std::vector<std::string> made;
  for (int i = 0; i < 12; ++i) {
    store->addPatient(card("Ещё" + std::to_string(i)));
    made.push_back(store->backupIfChanged());
    // A second call without a change in between makes nothing, so idle calls cannot push older
    // backups out of the last ten.
    EXPECT_EQ(store->backupIfChanged(), "");
  }
  const std::vector<std::string> kept = backupsOf(path);
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), made.back());
  // The list runs from newest to oldest. Of the 12 made, the first two are dropped, so the oldest
  // one kept is made[2].
  EXPECT_EQ(kept.back(), made[2]);
  struct stat st{};
  ::stat(kept.front().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A damaged file: the newest backup that reads well takes its place, and
  // the damaged one (with its journal) is kept aside.
  store.reset();
  // Spoils the newest backup, so the search for a good one has to read the files and go on to the
  // next instead of trusting the date.
  writeBytes(kept.front(), "not a backup");
  std::string bytes = readBytes(path);
  bytes.resize(bytes.size() / 2);
  writeBytes(path, bytes);
  // A journal left beside the restored file would belong to other contents, so it has to be moved
  // aside together with the damaged file.
  writeBytes(path + "-wal", "stale journal");
  EXPECT_NE(checkFile(path), "");
  const std::string backup = latestGoodBackup(path);
  EXPECT_EQ(backup, kept[1]);
  const std::string aside = restoreBackup(path, backup);
  EXPECT_EQ(readBytes(aside), bytes);
  EXPECT_EQ(readBytes(aside + "-wal"), "stale journal");
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  // The backup kept[1] is made[10], taken when Резервов and Ещё0 to Ещё10 were in: 1 + 11 = 12.
  // The spoiled newest one had 13.
  EXPECT_EQ(PatientStore::open(path)->search("").size(), 12u);  // the second newest backup
}

// ---- the case against a changed repertory ----

// Ch0: r0 (s0, s1), r1; Ch1: r2.
struct Repertory1 : fixture::Model {
  // Members are initialised in the order they are declared, and that order builds the tree. Moving
  // a line changes the positions that a stored case refers to.
  Chapter* ch0 = chapter(cp1251::fromUtf8("ГОЛОВА"));
  Rubric* r0 = rubric(ch0, "PAIN", {{"Bell.", 3}});
  SubRubric* s0 = sub(r0, "morning", {{"Nux-v.", 2}});
  SubRubric* s1 = sub(r0, "evening", {{"Puls.", 3}});
  Rubric* r1 = rubric(ch0, "HEAT", {{"Sulph.", 4}});
  Chapter* ch1 = chapter(cp1251::fromUtf8("ЖЕЛУДОК"));
  Rubric* r2 = rubric(ch1, "THIRST", {{"Ars.", 2}});
};

// The same symptoms moved about: a rubric inserted before PAIN, a new
// sub-rubric before "evening", HEAT gone, the chapters swapped.
struct Repertory2 : fixture::Model {
  // Compared with the first tree, "evening" goes from chapter 0, rubric 0, sub-rubric 1 to chapter
  // 1, rubric 1, sub-rubric 2. Its old position now leads elsewhere, so only the title can find
  // it.
  Chapter* ch1 = chapter(cp1251::fromUtf8("ЖЕЛУДОК"));
  Rubric* r2 = rubric(ch1, "THIRST", {{"Ars.", 2}});
  Chapter* ch0 = chapter(cp1251::fromUtf8("ГОЛОВА"));
  Rubric* extra = rubric(ch0, "ACHE", {{"Bell.", 1}});
  Rubric* r0 = rubric(ch0, "PAIN", {{"Bell.", 3}});
  SubRubric* s0 = sub(r0, "morning", {{"Nux-v.", 2}});
  SubRubric* sx = sub(r0, "noon", {{"Lyc.", 2}});
  SubRubric* s1 = sub(r0, "evening", {{"Puls.", 3}});
};

// Joins title and mark, as in "ГОЛОВА PAIN@2", so one comparison covers the order, the titles and
// the marks.
std::vector<std::string> titlesOf(const CaseEngine& engine) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < engine.lineCount(); ++i)
    out.push_back(utf8(engine.line(i)->title) + "@" + std::to_string(engine.line(i)->mark));
  return out;
}

TEST(Records, CaseIsLookedUpByTitleInAChangedRepertory) {
  TempDir dir;
  Repertory1 old;
  // The order of marking is the order of the lines: evening, HEAT, THIRST, PAIN. It differs from
  // the order of the tree, so a lookup that sorted the lines would be noticed.
  old.mark(old.s1, 1);
  old.mark(old.r1, 1);
  old.mark(old.r2, 8);
  old.mark(old.r0, 2);
  const std::string bytes = caseFileBytes(old.engine(), old.root, dir.path().string());
  const std::vector<StoredLine> lines = storedLines(old.engine());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (StoredLine{"ГОЛОВА PAIN evening", 1}));
  // Among the marked rubrics Sulph. stands at 4 and Bell. and Puls. at 3 each; Ars. with 2 does
  // not make the first three.
  EXPECT_EQ(leadingRemedies(old.engine(), old.root), "Sulph., Bell., Puls.");

  // The same repertory: the bytes as stored, trailing bytes and all.
  const LookedUpCase same = lookUpCase(bytes + "TAIL", lines, old.root);
  EXPECT_EQ(same.caseFile, bytes + "TAIL");
  EXPECT_TRUE(same.missing.empty());
  EXPECT_EQ(same.moved, 0);

  Repertory2 changed;
  const LookedUpCase moved = lookUpCase(bytes, lines, changed.root);
  // Three of the four lines are found at new places. HEAT no longer exists and is returned with
  // its title and mark, so the user can be told.
  EXPECT_EQ(moved.moved, 3);
  ASSERT_EQ(moved.missing.size(), 1u);
  EXPECT_EQ(moved.missing[0], (StoredLine{"ГОЛОВА HEAT", 1}));
  // The bytes go through a real file, since loadCase reads from a path. Loading them against the
  // changed tree proves that the new positions are right, not just that the lookup reports
  // success.
  ScratchCase scratch(dir.path().string());
  scratch.write(moved.caseFile);
  EXPECT_EQ(loadCase(&changed.engine(), scratch.path(), &changed.root), "");
  EXPECT_EQ(titlesOf(changed.engine()),
            (std::vector<std::string>{"ГОЛОВА PAIN evening@1", "ЖЕЛУДОК THIRST@8", "ГОЛОВА PAIN@2"}));

  // Unreadable bytes: every line by its title alone.
  Repertory2 again;
  // With no usable bytes the stored titles and marks are all there is. They give the same three
  // lines, counted as moved, and the same missing one.
  const LookedUpCase rebuilt = lookUpCase("\x05", lines, again.root);
  EXPECT_EQ(rebuilt.moved, 3);
  EXPECT_EQ(rebuilt.missing.size(), 1u);
  scratch.write(rebuilt.caseFile);
  EXPECT_EQ(loadCase(&again.engine(), scratch.path(), &again.root), "");
  EXPECT_EQ(again.engine().lineCount(), 3);
}

// Each line found keeps its weight and states when another line is missing
// or has moved; a damaged block is not mended but still refused on opening.
TEST(Records, LookedUpLinesKeepTheirWeightsAndStates) {
  TempDir dir;
  ScratchCase scratch(dir.path().string());
  struct Line {
    std::string title;
    int32_t weight;
    bool eliminative, off;
  };
  using Lines = std::vector<Line>;
  struct Case {
    const char* name;
    std::function<void(CaseEngine&)> set;
    Lines expected;  // in the changed repertory: PAIN evening, THIRST, PAIN
  } cases[] = {
      {"weights, eliminative and off on found lines",
       [](CaseEngine& e) {
         e.setWeight(0, 3);
         e.setWeight(1, 4);
         e.setEliminative(2, true);
         e.setWeight(3, 2);
         e.switchLine(3);
       },
       {{"ГОЛОВА PAIN evening@1", 3, false, false},
        {"ЖЕЛУДОК THIRST@8", 1, true, false},
        {"ГОЛОВА PAIN@2", 2, false, true}}},
      {"only the missing line weighted: no block left",
       [](CaseEngine& e) { e.setWeight(1, 4); },
       {{"ГОЛОВА PAIN evening@1", 1, false, false},
        {"ЖЕЛУДОК THIRST@8", 1, false, false},
        {"ГОЛОВА PAIN@2", 1, false, false}}},
  };
  for (const Case& k : cases) {
    Repertory1 old;
    old.mark(old.s1, 1);
    old.mark(old.r1, 1);
    old.mark(old.r2, 8);
    old.mark(old.r0, 2);
    // Comes after the marking, because the settings address lines by index and those must exist.
    k.set(old.engine());
    const std::string bytes = caseFileBytes(old.engine(), old.root, dir.path().string());
    Repertory2 changed;
    const LookedUpCase found = lookUpCase(bytes, storedLines(old.engine()), changed.root);
    ASSERT_EQ(found.missing.size(), 1u) << k.name;
    // "TRVX" begins the block of weights and states. It must be there exactly when a remaining
    // line differs from weight 1, not eliminative and switched on. In the second case the one
    // weighted line is gone, so the block has to go too.
    EXPECT_EQ(found.caseFile.find("TRVX") != std::string::npos,
              std::any_of(k.expected.begin(), k.expected.end(), [](const Line& l) {
                return l.weight != 1 || l.eliminative || l.off;
              })) << k.name;
    scratch.write(found.caseFile);
    ASSERT_EQ(loadCase(&changed.engine(), scratch.path(), &changed.root), "") << k.name;
    Lines got;
    for (int32_t i = 0; i < changed.engine().lineCount(); ++i) {
      const CaseLine* l = changed.engine().line(i);
      got.push_back({titlesOf(changed.engine())[static_cast<std::size_t>(i)], l->weight, l->eliminative, l->switchedOff});
    }
    // Stops here if the counts differ, because the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), k.expected.size()) << k.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].title, k.expected[i].title) << k.name;
      EXPECT_EQ(got[i].weight, k.expected[i].weight) << k.name << " " << i;
      EXPECT_EQ(got[i].eliminative, k.expected[i].eliminative) << k.name << " " << i;
      EXPECT_EQ(got[i].off, k.expected[i].off) << k.name << " " << i;
    }
  }

  // A damaged block (weight 9) goes along unmended: opening refuses it.
  Repertory1 old;
  old.mark(old.s1, 1);
  old.mark(old.r1, 1);
  // A weight other than 1 is needed for the block to be written at all; with plain lines the
  // search below would find nothing.
  old.engine().setWeight(0, 2);
  std::string bytes = caseFileBytes(old.engine(), old.root, dir.path().string());
  const std::size_t block = bytes.find("TRVX");
  ASSERT_NE(block, std::string::npos);
  // 12 bytes from the start of the block lies the weight of the first line, changed here from 2 to
  // 9.
  bytes[block + 12] = 9;
  Repertory2 changed;
  const LookedUpCase found = lookUpCase(bytes, storedLines(old.engine()), changed.root);
  // HEAT is missing again, so the case had to be rebuilt and could not simply be handed back as
  // stored.
  ASSERT_EQ(found.missing.size(), 1u);
  scratch.write(found.caseFile);
  // Compared in CP1251, the encoding in which loadCase returns its message; an empty string would
  // mean success.
  EXPECT_EQ(loadCase(&changed.engine(), scratch.path(), &changed.root), cp1251::fromUtf8("Ошибка в файле"));
  // A refused file must leave the engine empty, not with the lines read before the damage was met.
  EXPECT_EQ(changed.engine().lineCount(), 0);
}

}  // namespace
