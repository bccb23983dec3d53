// The card index on a file the size of a busy practice: 10,000 patients with
// 5 consultations each, every consultation a 20-line case of the bundled
// repertory with its complaints. A keystroke in the search box (the new
// list), saving a consultation from the case open in the program, and
// opening the file with the list of every patient, as the window does.
// The floors of the same run: reading the whole file, and one small write
// flushed to the disk (what a committed change cannot do without).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "analysis/caseengine.h"
#include "analysis/casesession.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "records/casestore.h"
#include "records/patientstore.h"
#include "records_fixture.h"

namespace {

const std::string kTree = TARVO_SOURCE_DIR "/data/kent/tree.txt";
const std::string kText = TARVO_SOURCE_DIR "/data/kent/1.txt";

struct Bench {
  Repertory root;
  CaseSession session{root};
  std::vector<Rubric*> rubrics;
  std::string folder, path;
};

Bench& bench() {
  static Bench* b = [] {
    auto* bench = new Bench;
    importTextSources(&bench->root, kTree, kText);
    bench->rubrics = recordsbench::rubricsOf(bench->root);
    char folder[] = "/tmp/tarvo-bench-records-XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    bench->folder = folder;
    // TARVO_RECORDS_BENCH_FILE keeps the generated file between runs.
    const char* kept = std::getenv("TARVO_RECORDS_BENCH_FILE");
    bench->path = kept && *kept ? std::string(kept) : bench->folder + "/patients.sqlite";
    return bench;
  }();
  return *b;
}

void generate() {
  Bench& b = bench();
  if (std::filesystem::exists(b.path)) return;
  recordsbench::generate(b.path, b.root, b.folder);
}

void BM_Search(benchmark::State& state, const char* typed) {
  generate();
  auto store = records::PatientStore::open(bench().path);
  std::size_t found = 0;
  for (auto _ : state) {
    const auto rows = store->search(typed);
    found = rows.size();
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["patients"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_Search, every_patient, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, first_letter, "с")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, surname, "семенов")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, surname_and_name, "семенов пётр")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, complaint, "бессонн")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, phone, "+7 912")->Unit(benchmark::kMillisecond);

// Saving the case open in the program as a new consultation: its file
// bytes, titles and leading remedies, then the committed change on the disk.
void BM_SaveConsultation(benchmark::State& state) {
  generate();
  Bench& b = bench();
  auto store = records::PatientStore::open(b.path);
  std::mt19937 random(11);
  recordsbench::makeCase(b.session, b.rubrics, random);
  for (auto _ : state) {
    const records::Consultation c =
        recordsbench::consultationOf(b.session, b.root, b.folder, 1 + random() % 10000, random, "2026-12-30 12:00");
    benchmark::DoNotOptimize(store->addConsultation(c));
  }
}
BENCHMARK(BM_SaveConsultation)->Unit(benchmark::kMillisecond);

// Opening the file and listing every patient by surname, as the window
// does when it opens.
void BM_OpenWithList(benchmark::State& state) {
  generate();
  for (auto _ : state) {
    auto store = records::PatientStore::open(bench().path);
    benchmark::DoNotOptimize(store->search("").size());
  }
}
BENCHMARK(BM_OpenWithList)->Unit(benchmark::kMillisecond);

// Floors.
void BM_FloorReadFile(benchmark::State& state) {
  generate();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::ifstream in(bench().path, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(bench().path)) / 1e6;
}
BENCHMARK(BM_FloorReadFile)->Unit(benchmark::kMillisecond);

void BM_FloorFlushedWrite(benchmark::State& state) {
  generate();
  const std::string file = bench().folder + "/flushed";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string page(4096, 'x');
  for (auto _ : state) {
    if (::pwrite(fd, page.data(), page.size(), 0) < 0) std::abort();
    ::fsync(fd);
  }
  ::close(fd);
}
BENCHMARK(BM_FloorFlushedWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(bench().folder);
  return 0;
}
