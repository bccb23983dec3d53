// The window «Картотека пациентов» over a card index of 10,000 patients with
// 5 consultations each (bench/records_fixture.h; TARVO_RECORDS_BENCH_FILE
// names a file made before, which is copied): the window opened from the
// menu with the list of every patient painted, and a keystroke in its
// search box to the new list painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/repertory.h"
#include "model/textimport.h"
#include "records_fixture.h"
#include "ui/MainWindow.h"
#include "ui/PatientsWindow.h"
#include "ui/appvalues.h"

namespace fs = std::filesystem;

namespace {

// The program's folder: dat.dat and patients.sqlite, the current directory
// and exeDir, so the windows write nothing elsewhere.
struct Setup {
  QTemporaryDir dir;
  std::unique_ptr<MainWindow> form;
  Setup() {
    const std::string path = dir.path().toStdString();
    {
      Repertory root;
      importTextSources(&root, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
      root.saveDatabase(path + "/dat.dat");
      const char* made = std::getenv("TARVO_RECORDS_BENCH_FILE");
      if (made && *made && fs::exists(made))
        fs::copy_file(made, path + "/patients.sqlite");
      else
        recordsbench::generate(path + "/patients.sqlite", root, path);
    }
    fs::current_path(path);
    exeDir = path;
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(path + "/state"));
    form = std::make_unique<MainWindow>();
    form->show();
    QApplication::processEvents();
  }
};

Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

void bench_gui_patients_open(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    PatientsWindow* w = PatientsWindow::of(s.form.get());
    w->showWindow();
    QApplication::processEvents();
    w->findChild<QTableView*>(QStringLiteral("patientList"))->viewport()->repaint();
    state.PauseTiming();
    delete w;
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(bench_gui_patients_open)->Unit(benchmark::kMillisecond);

// One keystroke: the text grows by a letter, or loses it again.
void bench_gui_patients_keystroke(benchmark::State& state, const char* shorter, const char* longer) {
  Setup& s = setup();
  PatientsWindow* w = PatientsWindow::of(s.form.get());
  w->showWindow();
  QApplication::processEvents();
  bool grow = true;
  for (auto _ : state) {
    w->findChild<QLineEdit*>(QStringLiteral("patientSearchEdit"))->setText(QString::fromUtf8(grow ? longer : shorter));
    w->findChild<QTableView*>(QStringLiteral("patientList"))->viewport()->repaint();
    grow = !grow;
  }
  state.counters["patients"] = w->findChild<QTableView*>(QStringLiteral("patientList"))->model()->rowCount();
}
BENCHMARK_CAPTURE(bench_gui_patients_keystroke, first_letter, "", "с")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_gui_patients_keystroke, surname, "семено", "семенов")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_gui_patients_keystroke, complaint, "бессон", "бессонн")->Unit(benchmark::kMillisecond);

}  // namespace
