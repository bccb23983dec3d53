// The card index of the benchmarks: 10,000 patients with 5 consultations
// each, every consultation a 20-line case of the bundled repertory's rubrics
// with its complaints and prescription, drawn by a seeded generator.
#pragma once

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "analysis/caseengine.h"
#include "analysis/casesession.h"
#include "model/repertory.h"
#include "records/casestore.h"
#include "records/patientstore.h"

namespace recordsbench {

// generate draws from this table with random() % 20, and from kNames with % 10; the factors are
// written out by hand, so a changed table length needs the factor changed with it.
inline const char* const kSurnames[] = {"Иванов",  "Смирнов", "Кузнецов", "Попов",   "Васильев", "Петров",  "Соколов",
                                 "Михайлов", "Новиков", "Фёдоров",  "Морозов", "Волков",   "Алексеев", "Лебедев",
                                 "Семёнов", "Егоров",  "Павлов",   "Козлов",  "Степанов", "Николаев"};
inline const char* const kNames[] = {"Александр", "Мария", "Дмитрий", "Анна", "Сергей", "Елена", "Андрей", "Ольга", "Пётр",
                              "Наталья"};
// Drawn with % 14, both for complaints and for a patient's notes.
inline const char* const kWords[] = {"головная", "боль", "утром", "тошнота", "слабость", "бессонница", "кашель", "жажда",
                              "озноб",    "тревога", "раздражительность", "зябкость", "потливость", "изжога"};

// A 20-line case of rubrics drawn by the generator, in the session.
inline void makeCase(CaseSession& session, const std::vector<Rubric*>& rubrics, std::mt19937& random) {
  session.clearLines(1);
  std::vector<LineSpec> specs;
  while (specs.size() < 20) {
    Rubric* r = rubrics[random() % rubrics.size()];
    // Bit 0 of marks is set when a rubric is taken, so a second draw of it is skipped and the 20
    // lines are distinct. The loop ends only if the list holds at least 20 unmarked rubrics.
    if (r->marks & 1) continue;
    r->marks |= 1;
    specs.push_back({r, nullptr, 1});
  }
  session.engine().addLines(specs);
}

// Reads whatever case the session holds, so makeCase has to run first; the case itself is left to
// the caller, who may store it repeatedly.
inline records::Consultation consultationOf(CaseSession& session, Repertory& root, const std::string& scratch,
                                            int64_t patient, std::mt19937& random, const std::string& date) {
  records::Consultation c;
  c.patient = patient;
  c.visited = date;
  // Words 7, 15 and 23 close a line with a full stop; the last six, 24 to 29, stay an open line.
  for (int w = 0; w < 30; ++w) c.complaints += std::string(kWords[random() % 14]) + (w % 8 == 7 ? ".\n" : " ");
  c.caseFile = records::caseFileBytes(session.engine(), root, scratch);
  c.lines = records::storedLines(session.engine());
  c.topRemedies = records::leadingRemedies(session.engine(), root);
  c.prescription = {"Sulph.", "30C", "3 гранулы утром", ""};
  return c;
}

// The rubrics of the repertory that have remedies.
inline std::vector<Rubric*> rubricsOf(const Repertory& root) {
  // The pointers lead into root, which must outlive the list.
  std::vector<Rubric*> out;
  const ChapterList& chapters = *root.chapters;
  for (int32_t c = 0; c < chapters.chapterCount(); ++c)
    for (int32_t i = 0; i < chapters.chapter(c)->rubricCount(); ++i)
      if (chapters.chapter(c)->rubric(i)->remedies->entryCount() > 0) out.push_back(chapters.chapter(c)->rubric(i));
  return out;
}

// Writes the file (without waiting for the disk after each change, which
// only the making would notice).
inline void generate(const std::string& path, Repertory& root, const std::string& scratch) {
  CaseSession session(root);
  const std::vector<Rubric*> rubrics = rubricsOf(root);
  auto store = records::PatientStore::open(path);
  // SQLite keeps this setting per connection, so a store opened later on the same file flushes by
  // its own setting.
  sqlite3_exec(store->handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  // The fixed seed repeats the same draws whenever the file is made anew.
  std::mt19937 random(7);
  for (int i = 0; i < 10000; ++i) {
    records::Patient p;
    // Patients 0, 3, 6 and so on get the feminine ending, whatever first name is drawn.
    p.surname = std::string(kSurnames[random() % 20]) + (i % 3 ? "" : "а");
    p.name = kNames[random() % 10];
    p.patronymic = std::string(kNames[random() % 10]) + "ович";
    // One-digit draws keep the date's width: 1940-01-10 to 1999-09-19.
    p.born = "19" + std::to_string(40 + random() % 60) + "-0" + std::to_string(1 + random() % 9) + "-1" +
             std::to_string(random() % 10);
    // The sum runs from 10000000 to 99999998, always eight digits.
    p.phone = "+7 9" + std::to_string(10000000 + random() % 89999999);
    p.notes = std::string(kWords[random() % 14]) + " " + kWords[random() % 14];
    const int64_t id = store->addPatient(p);
    for (int k = 0; k < 5; ++k) {
      makeCase(session, rubrics, random);
      // k gives the years 2020 to 2024, one consultation in each.
      store->addConsultation(consultationOf(session, root, scratch, id, random,
                                            "202" + std::to_string(k) + "-0" + std::to_string(1 + random() % 9) +
                                                "-15 10:30"));
    }
  }
  session.clearLines(1);
}

}  // namespace recordsbench
