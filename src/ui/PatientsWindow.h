// The window «Картотека пациентов»: the patients with the search box, the
// card of the selected patient, and the patient's consultations with the
// selected one's complaints, notes and prescription. Its commands make a
// patient, store the case of the main window as a consultation, open a
// consultation's case into the main window (whose Save then writes it back
// there), start a follow-up visit from one, import case files and export a
// patient's record.
//
// The card index (records/patientstore.h) is opened when first needed, so
// the start of the program does not wait for it; the window checks it for
// other programs' changes when it is activated and every few seconds.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/recovery.h"
#include "records/patientstore.h"

class CaseEvents;
class CaseFileCommands;
class CaseRecovery;
class PatientListModel;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;
class Repertory;

class PatientsWindow : public QWidget {
  Q_OBJECT

 public:
  // What the card index works with in the window it belongs to. The owner
  // fills it once its repertory is loaded (the repertory is not replaced
  // afterwards) and keeps all of it alive as long as itself.
  struct Desk {
    QWidget* owner;  // parent, dialogs' parent, raised when a case is opened
    Repertory& repertory;
    CaseEvents& events;
    CaseFileCommands& caseFile;
    CaseRecovery* recovery;  // may be null
    std::function<void(const QString&)> setCaseName;
    std::function<bool()> saveCaseAs;
  };

  // The menu items (Файл → «Картотека пациентов…», «Резервная копия
  // картотеки…») and the tool buttons of the desk's owner; the window itself
  // is made when first shown.
  static void install(Desk desk);
  // The window of an owner the card index was installed in, made on first
  // use; null for a window without one.
  static PatientsWindow* of(QWidget* owner);
  // The card index's file: patients.sqlite in the program's working folder.
  static QString filePath();

  explicit PatientsWindow(Desk desk);
  // Backs the card index up beside itself when it changed in this run.
  ~PatientsWindow() override;

  // Opens the card index when it is not open yet; false, after telling the
  // user why (and offering the newest good backup of a damaged file), when
  // it cannot be opened.
  bool ensureStore();
  records::PatientStore* store() const { return store_.get(); }
  // Links the main window's restored case to the consultation its recovery
  // copy names, opening the card index for it; false when that file is not
  // this card index or the consultation is no longer in it.
  bool relinkRecovered(const recovery::Link& link);

  // ---- commands ----
  void showWindow();
  void newPatient();
  void deletePatient();
  void undoDelete();
  // The bin: what was deleted in the last 30 days, any of it restorable.
  void showBin();
  void newConsultationFromCase();
  void openConsultationCase();
  void followUp();
  void deleteConsultation();
  void importCases();
  void exportPatient();
  void backup();
  // Saves the card or the consultation when it changed; false (with the
  // reason shown under the card) when it cannot be stored.
  bool saveCard();
  bool saveConsultation();
  // Reads the list, the card and the consultations again from the file.
  void refresh();
  // Selects a patient of the list by id (and shows the card).
  void selectPatient(int64_t id);
  void selectConsultation(int64_t id);
  int64_t currentPatientId() const { return card_ ? card_->id : 0; }
  int64_t currentConsultationId() const { return visit_ ? visit_->id : 0; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void search();
  void patientChosen();
  void consultationChosen();
  void showCard();
  void showConsultations();
  void showConsultation();
  records::Patient cardFromForm() const;
  records::Consultation visitFromForm() const;
  bool cardChanged() const;
  bool visitChanged() const;
  // Before the card or consultation shown is replaced: an unsaved change is
  // saved, or dropped when the user says so; false to stay.
  bool mayLeave();
  void checkForChanges();
  void showStatus(const QString& text);
  // Links the main window's case to a consultation: its caption names the
  // patient and the date, and Save writes the case back into it.
  void linkCase(const records::Patient& patient, const records::Consultation& consultation);
  bool saveCaseInto(int64_t consultation);
  std::string scratchFolder() const;

  // The controls. Outside code finds them by object name: the member's name
  // without the underscore, but patientSearchEdit, patientOrderBox and
  // patientsStatus for the search box, the order box and the status line.
  QLineEdit* searchEdit_ = nullptr;
  QComboBox* orderBox_ = nullptr;
  QTableView* patientList_ = nullptr;
  QLineEdit* surnameEdit_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QLineEdit* patronymicEdit_ = nullptr;
  QLineEdit* bornEdit_ = nullptr;
  QComboBox* sexBox_ = nullptr;
  QLineEdit* phoneEdit_ = nullptr;
  QLineEdit* emailEdit_ = nullptr;
  QPlainTextEdit* notesEdit_ = nullptr;
  QPushButton* saveCardButton_ = nullptr;
  QTableWidget* consultationList_ = nullptr;
  QLineEdit* visitEdit_ = nullptr;
  QPlainTextEdit* complaintsEdit_ = nullptr;
  QPlainTextEdit* visitNotesEdit_ = nullptr;
  QComboBox* remedyBox_ = nullptr;
  QLineEdit* potencyEdit_ = nullptr;
  QLineEdit* dosageEdit_ = nullptr;
  QLineEdit* prescriptionEdit_ = nullptr;
  QLineEdit* followUpEdit_ = nullptr;
  QPushButton* saveVisitButton_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QAction* newPatientAction_ = nullptr;
  QAction* deletePatientAction_ = nullptr;
  QAction* undoDeleteAction_ = nullptr;
  QAction* binAction_ = nullptr;
  QAction* newConsultationAction_ = nullptr;
  QAction* openCaseAction_ = nullptr;
  QAction* followUpAction_ = nullptr;
  QAction* deleteConsultationAction_ = nullptr;
  QAction* importAction_ = nullptr;
  QAction* exportAction_ = nullptr;

  Desk desk_;
  std::unique_ptr<records::PatientStore> store_;
  PatientListModel* model_ = nullptr;
  std::optional<records::Patient> card_;      // the card shown (id 0: a new one)
  std::optional<records::Consultation> visit_;  // the consultation shown
  std::vector<records::Consultation> visits_;   // the patient's, newest first
  int64_t stamp_ = 0;
  bool filling_ = false;  // while the form is filled from the file
  // What was deleted in this window, last first, for «Отменить удаление».
  struct Deleted {
    bool patient;
    int64_t id;
  };
  std::vector<Deleted> deleted_;
  QTimer* timer_ = nullptr;
};
