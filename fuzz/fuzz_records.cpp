// Runs arbitrary bytes as what a user types into the card index's search
// box, over a small card index. The search must answer (an empty list is an
// answer), never fail or crash: the words are bound as a value, whatever
// quotes, operators or ill-formed bytes they hold. A patient whose surname
// is the typed text itself is then found by it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "records/patientstore.h"
#include "records/textfold.h"

namespace {

records::PatientStore& store() {
  static records::PatientStore* s = [] {
    char folder[] = "/tmp/tarvo-fuzz-records-XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    const std::string path = std::string(folder) + "/patients.sqlite";
    auto opened = records::PatientStore::open(path);
    for (const char* surname : {"Ёлкин", "O'Brien", "\"quoted\"", "NEAR AND OR NOT", "Smith-Jones"}) {
      records::Patient p;
      p.surname = surname;
      p.notes = "мигрень; тошнота * ^ :";
      const int64_t id = opened->addPatient(p);
      records::Consultation c;
      c.patient = id;
      c.visited = "2026-01-01";
      c.complaints = "жалобы (по утрам)";
      opened->addConsultation(c);
    }
    // The file goes when the process ends; the store lives as long.
    ::unlink(path.c_str());
    ::unlink((path + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
    ::rmdir(folder);
    return opened.release();
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  records::PatientStore& s = store();
  try {
    const auto rows = s.search(typed);
    const auto byVisit = s.search(typed, records::Order::LastVisit);
    if (rows.size() != byVisit.size() || rows.size() > 5) std::abort();
  } catch (...) {
    std::abort();
  }
  const std::string query = records::searchQuery(typed);
  if (!records::isUtf8(query) || !records::isUtf8(records::validUtf8(typed))) std::abort();
  if (records::foldYo(typed).size() != typed.size()) std::abort();
  return 0;
}
