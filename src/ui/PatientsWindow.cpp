/*
 * Runs the card index: a searchable list of patients, the card and consultations of one of them,
 * and the passage of cases between the store and the main window. install() leaves the menu
 * actions and a desk on the owner, of() makes the window from that desk when first needed, and
 * ensureStore() opens the database the commands work on. card_ and visit_ are copies of the stored
 * records on show; edits are found by comparing the fields with them. After either is replaced the
 * fields are filled again, with filling_ set so that this is not taken for typing.
 */
#include "ui/PatientsWindow.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "analysis/casereport.h"
#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "records/casestore.h"
#include "records/patientreport.h"
#include "text/cp1251.h"
#include "ui/CaseEvents.h"
#include "ui/Actions.h"
#include "ui/CaseFileCommands.h"
#include "ui/CaseRecovery.h"
#include "ui/Icons.h"
#include "ui/PatientPdf.h"

namespace {

const QString kCaption = QStringLiteral("Картотека пациентов");

// The texts of the records are UTF-8 and pass through q() and u(); the messages of exceptions are
// cp1251 and pass through message(). Swapping the two would garble Cyrillic text.
QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
std::string u(const QString& text) { return text.toStdString(); }
// A message of the core (cp1251) for a message box.
QString message(const std::exception& e) { return toQString(std::string(e.what())); }

// Trimmed before the cut, so blank lines in front do not leave the table cell empty: a blank line,
// "Кашель" and "ночью" on three lines give "Кашель". A text without a line break comes back whole.
QString firstLine(const std::string& text) {
  const QString all = q(text).trimmed();
  const qsizetype end = all.indexOf(QLatin1Char('\n'));
  return end < 0 ? all : all.left(end);
}

}  // namespace

// The list of patients: a view over the rows of the last search, which it
// keeps; nothing is copied into items, so 10,000 patients fill at once.
class PatientListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  std::vector<records::PatientRow> rows;

  // The reset makes the view forget its selection and its indexes into the old rows, which is why
  // search() selects the row of the shown card again afterwards. An index obtained before this
  // call must not be used after it.
  void setRows(std::vector<records::PatientRow> fresh) {
    beginResetModel();
    rows = std::move(fresh);
    endResetModel();
  }
  // Qt asks for the children of a cell as well; a valid parent gets 0 because this is a flat table
  // and not a tree.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }
  // Cells are made on request from the row. Qt::UserRole gives the patient's id whatever the
  // column, and patientChosen() depends on that; the tooltip repeats the cell's text, which helps
  // where a column is too narrow for it.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return {};
    const records::PatientRow& r = rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::UserRole) return QVariant::fromValue(static_cast<qlonglong>(r.id));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
      case 0: return q(r.surname);
      case 1: return q(r.name);
      case 2: return q(r.patronymic);
      case 3: return q(records::displayDate(r.born));
      default: return q(records::displayDate(r.lastVisit));
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The order must match the switch in data(). A further column also needs the 5 changed here
    // and in columnCount().
    static const char* const titles[] = {"Фамилия", "Имя", "Отчество", "Дата рождения", "Последний приём"};
    return section >= 0 && section < 5 ? QString::fromUtf8(titles[section]) : QVariant();
  }
};

// ---------------------------------------------------------------------------
// Menu items and the window of a main window

namespace {

// The desk of an owner, kept as its child until the window is made from it.
class DeskHolder : public QObject {
 public:
  // The base reads d.owner before desk moves d away, since a base is initialised ahead of the
  // members. The object name set here is the one of() searches for.
  DeskHolder(PatientsWindow::Desk d) : QObject(d.owner), desk(std::move(d)) {
    setObjectName(QStringLiteral("patientsDesk"));
  }
  PatientsWindow::Desk desk;
};

}  // namespace

// Prepares the owner without making the window or opening the database; both wait until a command
// needs them. The actions use the result of of() unchecked, relying on the DeskHolder made at the
// end. Being a child of the owner, the holder goes with it.
void PatientsWindow::install(Desk desk) {
  QWidget* owner = desk.owner;
  QAction* show = actions::make(owner, "patientsAction", QStringLiteral("Картотека пациентов…"), QStringLiteral("Ctrl+K"),
                                QStringLiteral("Пациенты, их консультации, случаи и назначения"), "patients");
  QAction* backup = actions::make(owner, "patientsBackupAction", QStringLiteral("Резервная копия картотеки…"),
                                  QString(), QStringLiteral("Записать копию картотеки пациентов в файл"));
  connect(show, &QAction::triggered, owner, [owner] { PatientsWindow::of(owner)->showWindow(); });
  connect(backup, &QAction::triggered, owner, [owner] { PatientsWindow::of(owner)->backup(); });
  // Two hooks for the recovery copy. currentLink tells which consultation the case belongs to at
  // the moment of the call, or gives an empty Link when it belongs to none; relink ties a
  // recovered case to its consultation again. The first lambda keeps a pointer to the commands and
  // not to desk, which is moved away below.
  if (CaseRecovery* recovery = desk.recovery) {
    CaseFileCommands* caseFile = &desk.caseFile;
    recovery->currentLink = [caseFile] {
      const auto& link = caseFile->consultationLink;
      return link ? recovery::Link{link->consultation, link->cardIndex, fromQString(link->name)} : recovery::Link{};
    };
    recovery->relink = [owner](const recovery::Link& link) { return PatientsWindow::of(owner)->relinkRecovered(link); };
  }
  new DeskHolder(std::move(desk));
}

// Gives one window per owner: it is the owner's direct child, so a later call finds the one made
// before. The first call makes it from a copy of the desk. The result is null when install() was
// not run for this owner.
PatientsWindow* PatientsWindow::of(QWidget* owner) {
  if (auto* w = owner->findChild<PatientsWindow*>(QString(), Qt::FindDirectChildrenOnly)) return w;
  // DeskHolder has no Q_OBJECT, so Qt cannot find it by its type. It is looked up by name as a
  // plain QObject and its type is then checked with dynamic_cast.
  auto* holder = dynamic_cast<DeskHolder*>(
      owner->findChild<QObject*>(QStringLiteral("patientsDesk"), Qt::FindDirectChildrenOnly));
  return holder ? new PatientsWindow(holder->desk) : nullptr;
}

// Worked out from the current directory at each call. The folder for scratch files follows from
// it, and a recovered case is accepted only if its link carries this same path.
QString PatientsWindow::filePath() { return QDir::current().absoluteFilePath(QStringLiteral("patients.sqlite")); }

// The base reads desk.owner before desk_ takes the contents by move; from then on the code must
// use desk_. Qt::Window makes this a top-level window although it is a child of the owner.
PatientsWindow::PatientsWindow(Desk desk) : QWidget(desk.owner, Qt::Window), desk_(std::move(desk)) {
  setObjectName(QStringLiteral("PatientsWindow"));
  setWindowTitle(kCaption);
  // Closing hides the window and keeps the object. The callbacks set in linkCase() hold this
  // pointer, so a case opened from here can still be saved after the window was closed.
  setAttribute(Qt::WA_DeleteOnClose, false);
  build();
  timer_ = new QTimer(this);
  // Every 3 seconds a visible window looks for changes another program made to the file. A hidden
  // one skips the check, since showWindow() searches afresh when it returns.
  timer_->setInterval(3000);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (isVisible()) checkForChanges();
  });
  timer_->start();
}

// Runs when the owner destroys its children. Without a store nothing was opened in this run, so
// there is nothing to back up. The error is caught here because an exception must not leave a
// destructor.
PatientsWindow::~PatientsWindow() {
  if (!store_) return;
  try {
    store_->backupIfChanged();
  } catch (const records::RecordsError&) {
    // The run ends: a backup that cannot be written is tried again next time.
  }
}

std::string PatientsWindow::scratchFolder() const { return QFileInfo(filePath()).absolutePath().toStdString(); }

// Opens the database at first need and tells whether store_ can be used. For a damaged or foreign
// file it offers the latest good backup; for another error, or when no backup is found, it shows
// the message and returns false. store_ then stays null, so the next command tries again.
bool PatientsWindow::ensureStore() {
  if (store_) return true;
  const std::string path = toNativePath(filePath());
  records::makePrivateFolder(scratchFolder());
  try {
    store_ = records::PatientStore::open(path);
  } catch (const records::OpenError& e) {
    const std::string backup =
        e.problem == records::Problem::Damaged || e.problem == records::Problem::Foreign
            ? records::latestGoodBackup(path)
            : std::string();
    if (backup.empty()) {
      dialogs::messageBox(this, kCaption, message(e), dialogs::MsgIcon::Error);
      return false;
    }
    const QString question = message(e) + QStringLiteral("\n\nОткрыть последнюю исправную резервную копию «") +
                             QFileInfo(QString::fromStdString(backup)).fileName() +
                             QStringLiteral("»? Файл картотеки будет сохранён под другим именем.");
    // No is the default, so a hasty Enter leaves the database file as it is.
    if (dialogs::messageBox(this, kCaption, question, dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNo,
                            dialogs::MsgAnswer::No) != dialogs::MsgAnswer::Yes)
      return false;
    try {
      // The result is the name under which the old file was kept, shown to the user below. The
      // database is then opened again at its usual path.
      const std::string aside = records::restoreBackup(path, backup);
      store_ = records::PatientStore::open(path);
      dialogs::messageBox(this, kCaption,
                          QStringLiteral("Картотека восстановлена из резервной копии. Прежний файл сохранён как «") +
                              QFileInfo(QString::fromStdString(aside)).fileName() + QStringLiteral("»."),
                          dialogs::MsgIcon::Info);
    } catch (const records::RecordsError& again) {
      dialogs::messageBox(this, kCaption, message(again), dialogs::MsgIcon::Error);
      return false;
    }
  }
  // Taken at opening, so that the first checkForChanges() compares with this state instead of
  // reloading for nothing.
  stamp_ = store_->changeStamp();
  return true;
}

// ---------------------------------------------------------------------------
// The window's controls

void PatientsWindow::build() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(6, 6, 6, 6);
  // The patient's commands above everything, the consultation's above its list.
  auto* tools = new QToolBar(this);
  tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Made without a parent because its group box does not exist yet; setParent() hands it over
  // further down.
  auto* visitTools = new QToolBar;
  visitTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // field refers to the member pointer, so the new action lands in the member through which
  // showCard() and showConsultation() enable and disable it. The object name is its fixed handle,
  // independent of the caption.
  auto act = [&](QToolBar* bar, QAction*& field, const char* name, const QString& caption, const QString& hint,
                 auto slot) {
    field = bar->addAction(caption);
    field->setObjectName(QString::fromLatin1(name));
    field->setToolTip(hint);
    field->setStatusTip(hint);
    connect(field, &QAction::triggered, this, slot);
  };
  act(tools, newPatientAction_, "newPatientAction", QStringLiteral("Новый пациент"),
      QStringLiteral("Новая карточка пациента"), [this] { newPatient(); });
  act(tools, deletePatientAction_, "deletePatientAction", QStringLiteral("Удалить пациента"),
      QStringLiteral("Переложить карточку пациента со всеми консультациями в корзину"), [this] { deletePatient(); });
  act(tools, undoDeleteAction_, "undoDeleteAction", QStringLiteral("Отменить удаление"),
      QStringLiteral("Вернуть последнее удалённое в этом окне"), [this] { undoDelete(); });
  act(tools, binAction_, "binAction", QStringLiteral("Корзина…"),
      QStringLiteral("Удалённые за последние 30 дней карточки и консультации"), [this] { showBin(); });
  tools->addSeparator();
  act(tools, importAction_, "importAction", QStringLiteral("Импорт случаев…"),
      QStringLiteral("Добавить файлы случаев (.trv) пациенту как консультации"), [this] { importCases(); });
  act(tools, exportAction_, "exportAction", QStringLiteral("Экспорт…"),
      QStringLiteral("Записать карточку и консультации пациента в HTML или PDF"), [this] { exportPatient(); });
  act(visitTools, newConsultationAction_, "newConsultationAction", QStringLiteral("Из текущего случая"),
      QStringLiteral("Сохранить случай главного окна как новую консультацию пациента"),
      [this] { newConsultationFromCase(); });
  act(visitTools, openCaseAction_, "openCaseAction", QStringLiteral("Открыть случай"),
      QStringLiteral("Открыть случай консультации в главном окне"), [this] { openConsultationCase(); });
  act(visitTools, followUpAction_, "followUpAction", QStringLiteral("Повторный приём"),
      QStringLiteral("Новая консультация — копия выбранной"), [this] { followUp(); });
  act(visitTools, deleteConsultationAction_, "deleteConsultationAction", QStringLiteral("Удалить"),
      QStringLiteral("Переложить консультацию в корзину"), [this] { deleteConsultation(); });
  top->addWidget(tools);

  auto* split = new QSplitter(Qt::Horizontal, this);
  top->addWidget(split, 1);

  auto* left = new QWidget(split);
  auto* leftBox = new QVBoxLayout(left);
  leftBox->setContentsMargins(0, 0, 0, 0);
  auto* searchRow = new QHBoxLayout;
  searchEdit_ = new QLineEdit(left);
  searchEdit_->setObjectName(QStringLiteral("patientSearchEdit"));
  searchEdit_->setPlaceholderText(QStringLiteral("Поиск: фамилия, имя, телефон, жалобы…"));
  searchEdit_->setClearButtonEnabled(true);
  orderBox_ = new QComboBox(left);
  orderBox_->setObjectName(QStringLiteral("patientOrderBox"));
  orderBox_->addItems({QStringLiteral("по фамилии"), QStringLiteral("по последнему приёму")});
  searchRow->addWidget(searchEdit_, 1);
  searchRow->addWidget(orderBox_);
  leftBox->addLayout(searchRow);
  model_ = new PatientListModel(this);
  patientList_ = new QTableView(left);
  patientList_->setObjectName(QStringLiteral("patientList"));
  // setModel() gives the view a new selection model, so the connection to selectionChanged below
  // has to come after it.
  patientList_->setModel(model_);
  patientList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  patientList_->setSelectionMode(QAbstractItemView::SingleSelection);
  patientList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  patientList_->verticalHeader()->hide();
  patientList_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  patientList_->horizontalHeader()->setStretchLastSection(true);
  patientList_->setWordWrap(false);
  leftBox->addWidget(patientList_, 1);
  // The search runs at each change of the text, without waiting for Enter; a change of order
  // repeats the same query.
  connect(searchEdit_, &QLineEdit::textChanged, this, [this] { search(); });
  connect(orderBox_, &QComboBox::currentIndexChanged, this, [this] { search(); });
  // The card follows the selected row (a click, the arrow keys).
  connect(patientList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { patientChosen(); });

  auto* right = new QWidget(split);
  auto* rightBox = new QVBoxLayout(right);
  rightBox->setContentsMargins(0, 0, 0, 0);
  auto* cardBox = new QGroupBox(QStringLiteral("Карточка"), right);
  auto* cardGrid = new QGridLayout(cardBox);
  // Makes a card field that saves itself. editingFinished comes on Enter and when the focus
  // leaves, and the card is written if the form then differs from card_. While showCard() fills
  // the fields, filling_ holds this back.
  auto line = [&](QLineEdit*& field, const char* name, const QString& placeholder = QString()) {
    field = new QLineEdit(cardBox);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(placeholder);
    connect(field, &QLineEdit::editingFinished, this, [this] {
      if (!filling_ && cardChanged()) saveCard();
    });
    return field;
  };
  cardGrid->addWidget(new QLabel(QStringLiteral("Фамилия"), cardBox), 0, 0);
  cardGrid->addWidget(line(surnameEdit_, "surnameEdit"), 0, 1);
  cardGrid->addWidget(new QLabel(QStringLiteral("Имя"), cardBox), 0, 2);
  cardGrid->addWidget(line(nameEdit_, "nameEdit"), 0, 3);
  cardGrid->addWidget(new QLabel(QStringLiteral("Отчество"), cardBox), 1, 0);
  cardGrid->addWidget(line(patronymicEdit_, "patronymicEdit"), 1, 1);
  cardGrid->addWidget(new QLabel(QStringLiteral("Дата рождения"), cardBox), 1, 2);
  cardGrid->addWidget(line(bornEdit_, "bornEdit", QStringLiteral("ГГГГ-ММ-ДД")), 1, 3);
  cardGrid->addWidget(new QLabel(QStringLiteral("Пол"), cardBox), 2, 0);
  sexBox_ = new QComboBox(cardBox);
  sexBox_->setObjectName(QStringLiteral("sexBox"));
  sexBox_->addItems({QString(), QStringLiteral("мужской"), QStringLiteral("женский")});
  // activated comes from a choice by the user and not from setCurrentIndex(), so filling the card
  // does not set it off.
  connect(sexBox_, &QComboBox::activated, this, [this] {
    if (!filling_ && cardChanged()) saveCard();
  });
  cardGrid->addWidget(sexBox_, 2, 1);
  cardGrid->addWidget(new QLabel(QStringLiteral("Телефон"), cardBox), 2, 2);
  cardGrid->addWidget(line(phoneEdit_, "phoneEdit"), 2, 3);
  cardGrid->addWidget(new QLabel(QStringLiteral("Эл. почта"), cardBox), 3, 0);
  cardGrid->addWidget(line(emailEdit_, "emailEdit"), 3, 1);
  saveCardButton_ = new QPushButton(QStringLiteral("Сохранить карточку"), cardBox);
  saveCardButton_->setObjectName(QStringLiteral("saveCardButton"));
  connect(saveCardButton_, &QPushButton::clicked, this, [this] { saveCard(); });
  cardGrid->addWidget(saveCardButton_, 3, 3);
  cardGrid->addWidget(new QLabel(QStringLiteral("Заметки"), cardBox), 4, 0, Qt::AlignTop);
  notesEdit_ = new QPlainTextEdit(cardBox);
  notesEdit_->setObjectName(QStringLiteral("notesEdit"));
  notesEdit_->setMaximumHeight(fontMetrics().height() * 4);
  // QPlainTextEdit has no editingFinished signal; eventFilter() saves the notes when the focus
  // leaves them.
  notesEdit_->installEventFilter(this);
  cardGrid->addWidget(notesEdit_, 4, 1, 1, 3);
  rightBox->addWidget(cardBox);

  auto* visitsBox = new QGroupBox(QStringLiteral("Консультации"), right);
  auto* visitsLayout = new QVBoxLayout(visitsBox);
  visitTools->setParent(visitsBox);
  visitsLayout->addWidget(visitTools);
  consultationList_ = new QTableWidget(0, 4, visitsBox);
  consultationList_->setObjectName(QStringLiteral("consultationList"));
  consultationList_->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Жалобы"),
                                               QStringLiteral("Назначение"), QStringLiteral("Ведущие препараты")});
  consultationList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  consultationList_->setSelectionMode(QAbstractItemView::SingleSelection);
  consultationList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  consultationList_->verticalHeader()->hide();
  consultationList_->horizontalHeader()->setStretchLastSection(true);
  consultationList_->setWordWrap(false);
  connect(consultationList_, &QTableWidget::itemSelectionChanged, this, [this] { consultationChosen(); });
  connect(consultationList_, &QTableWidget::cellDoubleClicked, this, [this] { openConsultationCase(); });
  visitsLayout->addWidget(consultationList_, 1);

  auto* visitForm = new QGridLayout;
  // The counterpart of line() for the consultation: it compares with visit_ and saves through
  // saveConsultation().
  auto visitLine = [&](QLineEdit*& field, const char* name, const QString& placeholder = QString()) {
    field = new QLineEdit(visitsBox);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(placeholder);
    connect(field, &QLineEdit::editingFinished, this, [this] {
      if (!filling_ && visitChanged()) saveConsultation();
    });
    return field;
  };
  // A field of several lines, about five high. It needs the event filter to be saved, as the notes
  // of the card do.
  auto visitText = [&](QPlainTextEdit*& field, const char* name) {
    field = new QPlainTextEdit(visitsBox);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaximumHeight(fontMetrics().height() * 5);
    field->installEventFilter(this);
    return field;
  };
  visitForm->addWidget(new QLabel(QStringLiteral("Дата"), visitsBox), 0, 0);
  visitForm->addWidget(visitLine(visitEdit_, "visitEdit", QStringLiteral("ГГГГ-ММ-ДД ЧЧ:ММ")), 0, 1);
  visitForm->addWidget(new QLabel(QStringLiteral("Следующий приём"), visitsBox), 0, 2);
  visitForm->addWidget(visitLine(followUpEdit_, "followUpEdit", QStringLiteral("ГГГГ-ММ-ДД")), 0, 3);
  visitForm->addWidget(new QLabel(QStringLiteral("Жалобы"), visitsBox), 1, 0, Qt::AlignTop);
  visitForm->addWidget(visitText(complaintsEdit_, "complaintsEdit"), 1, 1, 1, 3);
  visitForm->addWidget(new QLabel(QStringLiteral("Заметки"), visitsBox), 2, 0, Qt::AlignTop);
  visitForm->addWidget(visitText(visitNotesEdit_, "visitNotesEdit"), 2, 1, 1, 3);
  visitForm->addWidget(new QLabel(QStringLiteral("Препарат"), visitsBox), 3, 0);
  remedyBox_ = new QComboBox(visitsBox);
  remedyBox_->setObjectName(QStringLiteral("remedyBox"));
  // A remedy can be picked or typed freely; NoInsert keeps typed names out of the list. A pick is
  // saved through activated, typed text when the box loses the focus, through eventFilter().
  remedyBox_->setEditable(true);
  remedyBox_->setInsertPolicy(QComboBox::NoInsert);
  remedyBox_->installEventFilter(this);
  // Without the repertory's names the box still works as a text field. The empty first entry lets
  // the user take a chosen remedy back.
  if (desk_.repertory.remedyNames) {
    QStringList names{QString()};
    for (const std::string& n : desk_.repertory.remedyNames->sortedNames()) names << toQString(n);
    remedyBox_->addItems(names);
  }
  connect(remedyBox_, &QComboBox::activated, this, [this] {
    if (!filling_ && visitChanged()) saveConsultation();
  });
  visitForm->addWidget(remedyBox_, 3, 1);
  visitForm->addWidget(new QLabel(QStringLiteral("Потенция"), visitsBox), 3, 2);
  visitForm->addWidget(visitLine(potencyEdit_, "potencyEdit", QStringLiteral("30C, 200, LM1…")), 3, 3);
  visitForm->addWidget(new QLabel(QStringLiteral("Приём"), visitsBox), 4, 0);
  visitForm->addWidget(visitLine(dosageEdit_, "dosageEdit", QStringLiteral("как и когда принимать")), 4, 1);
  visitForm->addWidget(new QLabel(QStringLiteral("Назначение"), visitsBox), 4, 2);
  visitForm->addWidget(visitLine(prescriptionEdit_, "prescriptionEdit", QStringLiteral("прочее")), 4, 3);
  saveVisitButton_ = new QPushButton(QStringLiteral("Сохранить консультацию"), visitsBox);
  saveVisitButton_->setObjectName(QStringLiteral("saveVisitButton"));
  connect(saveVisitButton_, &QPushButton::clicked, this, [this] { saveConsultation(); });
  visitForm->addWidget(saveVisitButton_, 5, 3);
  visitsLayout->addLayout(visitForm);
  rightBox->addWidget(visitsBox, 1);

  statusLabel_ = new QLabel(this);
  statusLabel_->setObjectName(QStringLiteral("patientsStatus"));
  statusLabel_->setWordWrap(true);
  top->addWidget(statusLabel_);
  // Extra width is shared 2 to 3 in favour of the card. The starting sizes 400 and 560 add up to
  // the 960 of the window's preferred width.
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  split->setSizes({400, 560});
  // As large as it reads well, but never beyond the screen (1024×768 too).
  QSize size(960, 700);
  // Keeps 40 pixels of the available width and 60 of the height free. An available area of 1024 by
  // 728 allows 984 by 668, so the window opens at 960 by 668.
  if (const QScreen* screen = desk_.owner->screen()) size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  resize(size);
  // These come last because they write to the fields and actions made above. With card_ and visit_
  // empty they clear and disable the form, so nothing can be typed that belongs to no record.
  showCard();
  showConsultation();
}

// Saves the fields that have no editingFinished of their own. The focus also goes when another
// window becomes active, so changed text is written then too. The base class lets the event pass
// on to its widget.
bool PatientsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && !filling_) {
    if (watched == notesEdit_ && cardChanged()) saveCard();
    else if ((watched == complaintsEdit_ || watched == visitNotesEdit_ || watched == remedyBox_) && visitChanged())
      saveConsultation();
  }
  return QWidget::eventFilter(watched, event);
}

bool PatientsWindow::event(QEvent* event) {
  // Looks at once when the user comes back to the window, without waiting for the timer.
  if (event->type() == QEvent::WindowActivate) checkForChanges();
  return QWidget::event(event);
}

// Asks before hiding a window with unsaved edits. Cancel keeps it open, and so does a failed save,
// whose reason stands in the status label. The checks stop at the first failure: when the card
// cannot be saved, the consultation is not tried.
void PatientsWindow::closeEvent(QCloseEvent* event) {
  if (cardChanged() || visitChanged()) {
    const dialogs::MsgAnswer answer = dialogs::messageBox(
        this, kCaption, QStringLiteral("Изменения карточки или консультации не сохранены. Сохранить их?"),
        dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNoCancel, dialogs::MsgAnswer::Yes);
    if (answer == dialogs::MsgAnswer::Cancel ||
        (answer == dialogs::MsgAnswer::Yes && (!saveCard() || !saveConsultation()))) {
      event->ignore();
      return;
    }
    // Filling the fields again from card_ and visit_ throws the edits away. Otherwise the hidden
    // window would still count them as changes and ask again later.
    if (answer == dialogs::MsgAnswer::No) {
      showCard();
      showConsultation();
    }
  }
  deleted_.clear();  // what was deleted stays in the bin
  undoDeleteAction_->setEnabled(false);
  event->accept();
}

void PatientsWindow::showStatus(const QString& text) { statusLabel_->setText(text); }

// A window already on screen is not searched again here, as its activation runs checkForChanges().
// A hidden one is searched before it is shown, so it does not appear with old rows.
void PatientsWindow::showWindow() {
  if (!ensureStore()) return;
  if (!isVisible()) {
    search();
    show();
  }
  raise();
  activateWindow();
  searchEdit_->setFocus();
}

// ---------------------------------------------------------------------------
// The list, the card and the consultations

void PatientsWindow::search() {
  if (!store_) return;
  // Noted before the rows are replaced, because the reset of the model drops the selection.
  const int64_t keep = currentPatientId();
  try {
    model_->setRows(store_->search(u(searchEdit_->text()),
                                   orderBox_->currentIndex() == 1 ? records::Order::LastVisit : records::Order::Surname));
  } catch (const records::RecordsError& e) {
    // The old rows stay in the list, and stamp_ is not renewed. If the file had changed,
    // checkForChanges() therefore still sees the difference and tries again.
    showStatus(message(e));
    return;
  }
  // The rows now belong to this stamp. Saves in this window that end with search() are thus not
  // mistaken for changes by another program.
  stamp_ = store_->changeStamp();
  // The card shown stays selected while it is in the list.
  const QSignalBlocker quiet(patientList_->selectionModel());
  // A refresh is not a choice of a patient: with the signals blocked, patientChosen() does not
  // run, and an unsaved edit in the card is left alone.
  for (std::size_t i = 0; i < model_->rows.size(); ++i)
    if (model_->rows[i].id == keep) {
      patientList_->selectRow(static_cast<int>(i));
      patientList_->scrollTo(model_->index(static_cast<int>(i), 0));
      break;
    }
  showStatus(QStringLiteral("Пациентов: %1").arg(model_->rows.size()));
}

// For a patient in the list, selecting the row is enough: the signal brings patientChosen(), which
// deals with unsaved edits and shows the card. For one outside the list the same steps are taken
// here.
void PatientsWindow::selectPatient(int64_t id) {
  for (std::size_t i = 0; i < model_->rows.size(); ++i)
    if (model_->rows[i].id == id) {
      patientList_->selectRow(static_cast<int>(i));
      return;
    }
  // Not in the list (another search): shown all the same.
  if (!mayLeave()) return;
  card_ = store_->patient(id);
  visit_.reset();
  showCard();
  showConsultations();
}

void PatientsWindow::patientChosen() {
  const QModelIndexList rows = patientList_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  const QModelIndex index = rows.front();
  if (!index.isValid() || !store_) return;
  // Read before mayLeave(), because a save there runs search(), which resets the model and makes
  // index invalid.
  const int64_t id = model_->data(index, Qt::UserRole).toLongLong();
  if (id == currentPatientId()) return;
  if (!mayLeave()) {
    // The user stays with the old card, so search() moves the selection back to its row if it is
    // in the list. Blocked signals keep this from counting as a new choice.
    const QSignalBlocker quiet(patientList_->selectionModel());
    search();
    return;
  }
  card_ = store_->patient(id);
  // The consultation belonged to the previous patient. With visit_ empty the new list opens with
  // none chosen and the consultation fields disabled.
  visit_.reset();
  showCard();
  showConsultations();
}

// To be called before the shown card or consultation is left. It saves what was changed; where
// that fails it asks whether to give the edits up, quoting the reason the save left in the status
// label. False means stay. The fields are not reset here: after a true result patientChosen() and
// newPatient() fill them anew.
bool PatientsWindow::mayLeave() {
  if (cardChanged() && !saveCard()) {
    if (dialogs::messageBox(this, kCaption,
                            statusLabel_->text() + QStringLiteral("\n\nОтказаться от изменений карточки?"),
                            dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNo,
                            dialogs::MsgAnswer::No) != dialogs::MsgAnswer::Yes)
      return false;
  }
  if (visitChanged() && !saveConsultation()) {
    if (dialogs::messageBox(this, kCaption,
                            statusLabel_->text() + QStringLiteral("\n\nОтказаться от изменений консультации?"),
                            dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNo,
                            dialogs::MsgAnswer::No) != dialogs::MsgAnswer::Yes)
      return false;
  }
  return true;
}

// Fills the card from card_, or with blanks when there is none. This overwrites what was typed, so
// edits must be saved or given up beforehand.
void PatientsWindow::showCard() {
  filling_ = true;
  const records::Patient p = card_ ? *card_ : records::Patient{};
  surnameEdit_->setText(q(p.surname));
  nameEdit_->setText(q(p.name));
  patronymicEdit_->setText(q(p.patronymic));
  bornEdit_->setText(q(p.born));
  // The stored codes "m" and "f" stand at positions 1 and 2 of the box; another value falls back
  // to the empty entry at 0. cardFromForm() makes the reverse step and must be kept in line.
  sexBox_->setCurrentIndex(p.sex == "m" ? 1 : p.sex == "f" ? 2 : 0);
  phoneEdit_->setText(q(p.phone));
  emailEdit_->setText(q(p.email));
  notesEdit_->setPlainText(q(p.notes));
  filling_ = false;
  const bool any = card_.has_value();
  for (QWidget* w : std::initializer_list<QWidget*>{surnameEdit_, nameEdit_, patronymicEdit_, bornEdit_, sexBox_, phoneEdit_,
                                                    emailEdit_, notesEdit_, saveCardButton_})
    w->setEnabled(any);
  // A new card has id 0 until its first save. It can be typed into, but the commands that need a
  // stored patient stay off.
  const bool stored = any && card_->id > 0;
  deletePatientAction_->setEnabled(stored);
  newConsultationAction_->setEnabled(stored);
  importAction_->setEnabled(stored);
  exportAction_->setEnabled(stored);
  undoDeleteAction_->setEnabled(!deleted_.empty());
}

// Starts from card_, so the id and whatever else the form does not show are carried along to the
// store. The short fields are trimmed; the notes are kept as typed.
records::Patient PatientsWindow::cardFromForm() const {
  records::Patient p = card_ ? *card_ : records::Patient{};
  p.surname = u(surnameEdit_->text().trimmed());
  p.name = u(nameEdit_->text().trimmed());
  p.patronymic = u(patronymicEdit_->text().trimmed());
  p.born = u(bornEdit_->text().trimmed());
  p.sex = sexBox_->currentIndex() == 1 ? "m" : sexBox_->currentIndex() == 2 ? "f" : "";
  p.phone = u(phoneEdit_->text().trimmed());
  p.email = u(emailEdit_->text().trimmed());
  p.notes = u(notesEdit_->toPlainText());
  return p;
}

// There is no separate flag for edits: the form is compared with card_ field by field. A value
// typed and then put back is no change. A new field of the form must be added here, or edits to it
// would not be saved.
bool PatientsWindow::cardChanged() const {
  if (!card_) return false;
  const records::Patient now = cardFromForm();
  const records::Patient& was = *card_;
  return now.surname != was.surname || now.name != was.name || now.patronymic != was.patronymic ||
         now.born != was.born || now.sex != was.sex || now.phone != was.phone || now.email != was.email ||
         now.notes != was.notes;
}

// Returns true also when there is nothing to save, so callers can read false as a failed write.
// The reason for a failure goes to the status label, where mayLeave() picks it up.
bool PatientsWindow::saveCard() {
  if (!card_ || !store_) return true;
  // An unchanged card is skipped only if it is already stored. A new one, with id 0, goes on to
  // addPatient(), even when still blank, and the store decides.
  if (!cardChanged() && card_->id > 0) return true;
  records::Patient p = cardFromForm();
  try {
    if (p.id > 0)
      store_->updatePatient(p);
    else
      p.id = store_->addPatient(p);
  } catch (const records::RecordsError& e) {
    showStatus(QStringLiteral("Карточка не сохранена: ") + message(e));
    return false;
  }
  // Read back after the write, so that card_ holds the record as stored, with its id. A new
  // patient turns from id 0 into a stored one here, and showCard() then enables the commands.
  card_ = store_->patient(p.id);
  showStatus(QStringLiteral("Карточка сохранена."));
  showCard();
  search();
  return true;
}

// Reads the consultations of the shown patient again and rebuilds the table. The chosen one stays
// chosen if its id is still there; otherwise visit_ is cleared. The fields are refilled from
// visit_ at the end, so text typed but not saved is lost unless the caller keeps it, as
// saveCaseInto() does.
void PatientsWindow::showConsultations() {
  visits_.clear();
  if (card_ && card_->id > 0 && store_) {
    try {
      visits_ = store_->consultations(card_->id);
    } catch (const records::RecordsError& e) {
      showStatus(message(e));
    }
  }
  // Rebuilding the rows changes the selection. With signals on, consultationChosen() would run in
  // the middle, while the table and visits_ do not yet agree.
  const QSignalBlocker quiet(consultationList_);
  consultationList_->setRowCount(static_cast<int>(visits_.size()));
  int selected = -1;
  for (std::size_t i = 0; i < visits_.size(); ++i) {
    const records::Consultation& c = visits_[i];
    const int row = static_cast<int>(i);
    // The first 10 characters are the date, the rest the time: "2024-03-05 14:30" gives the date
    // as displayDate() writes it, followed by " 14:30". The min() is needed because substr()
    // throws when it starts beyond the end of a shorter text.
    auto* date = new QTableWidgetItem(q(records::displayDate(c.visited) + c.visited.substr(std::min<std::size_t>(10, c.visited.size()))));
    date->setData(Qt::UserRole, QVariant::fromValue(static_cast<qlonglong>(c.id)));
    consultationList_->setItem(row, 0, date);
    consultationList_->setItem(row, 1, new QTableWidgetItem(firstLine(c.complaints)));
    consultationList_->setItem(row, 2, new QTableWidgetItem(q(c.prescription.summary())));
    consultationList_->setItem(row, 3, new QTableWidgetItem(q(c.topRemedies)));
    if (visit_ && visit_->id == c.id) selected = row;
  }
  consultationList_->resizeColumnToContents(0);
  if (selected >= 0) consultationList_->selectRow(selected);
  else visit_.reset();
  showConsultation();
}

// Selecting the row normally brings consultationChosen() by signal; the direct call covers a row
// that was selected already. The second run does no harm, as it stops at an id that is already
// shown. An id not in the list changes nothing.
void PatientsWindow::selectConsultation(int64_t id) {
  for (std::size_t i = 0; i < visits_.size(); ++i)
    if (visits_[i].id == id) {
      consultationList_->selectRow(static_cast<int>(i));
      consultationChosen();
      return;
    }
}

void PatientsWindow::consultationChosen() {
  const QList<QTableWidgetItem*> chosen = consultationList_->selectedItems();
  const int row = chosen.isEmpty() ? -1 : chosen.front()->row();
  if (row < 0 || row >= static_cast<int>(visits_.size())) return;
  // The row of the consultation already shown is no new choice; going on would overwrite the
  // fields.
  if (visit_ && visit_->id == visits_[static_cast<std::size_t>(row)].id) return;
  if (visitChanged() && !mayLeave()) return;
  visit_ = visits_[static_cast<std::size_t>(row)];
  showConsultation();
}

// Fills the consultation fields from visit_, or blanks and disables them when there is none. Like
// showCard(), it replaces what was typed.
void PatientsWindow::showConsultation() {
  filling_ = true;
  const records::Consultation c = visit_ ? *visit_ : records::Consultation{};
  visitEdit_->setText(q(c.visited));
  followUpEdit_->setText(q(c.followUp));
  complaintsEdit_->setPlainText(q(c.complaints));
  visitNotesEdit_->setPlainText(q(c.notes));
  remedyBox_->setCurrentText(q(c.prescription.remedy));
  potencyEdit_->setText(q(c.prescription.potency));
  dosageEdit_->setText(q(c.prescription.dosage));
  prescriptionEdit_->setText(q(c.prescription.text));
  filling_ = false;
  const bool any = visit_.has_value();
  for (QWidget* w : std::initializer_list<QWidget*>{visitEdit_, followUpEdit_, complaintsEdit_, visitNotesEdit_, remedyBox_,
                                                    potencyEdit_, dosageEdit_, prescriptionEdit_, saveVisitButton_})
    w->setEnabled(any);
  openCaseAction_->setEnabled(any);
  followUpAction_->setEnabled(any);
  deleteConsultationAction_->setEnabled(any);
}

// Built upon visit_, so the case, its lines and the revision go back to the store together with
// the edited fields. Complaints and notes are kept as typed, the other texts are trimmed.
records::Consultation PatientsWindow::visitFromForm() const {
  records::Consultation c = visit_ ? *visit_ : records::Consultation{};
  c.visited = u(visitEdit_->text().trimmed());
  c.followUp = u(followUpEdit_->text().trimmed());
  c.complaints = u(complaintsEdit_->toPlainText());
  c.notes = u(visitNotesEdit_->toPlainText());
  c.prescription.remedy = u(remedyBox_->currentText().trimmed());
  c.prescription.potency = u(potencyEdit_->text().trimmed());
  c.prescription.dosage = u(dosageEdit_->text().trimmed());
  c.prescription.text = u(prescriptionEdit_->text().trimmed());
  return c;
}

// Compares only what the form can edit. The case bytes are left out, since saveCaseInto() writes
// them by a way of its own.
bool PatientsWindow::visitChanged() const {
  if (!visit_) return false;
  const records::Consultation now = visitFromForm();
  const records::Consultation& was = *visit_;
  return now.visited != was.visited || now.followUp != was.followUp || now.complaints != was.complaints ||
         now.notes != was.notes || !(now.prescription == was.prescription);
}

// Follows the pattern of saveCard(): true when there is nothing to save, false with the reason in
// the status label. A consultation always has an id here, because the commands add it to the store
// before it is shown.
bool PatientsWindow::saveConsultation() {
  if (!visit_ || !store_ || !visitChanged()) return true;
  const records::Consultation c = visitFromForm();
  try {
    store_->updateConsultation(c);
  } catch (const records::RecordsError& e) {
    showStatus(QStringLiteral("Консультация не сохранена: ") + message(e));
    return false;
  }
  // Read back before the list is rebuilt: showConsultations() finds the row by the id in visit_
  // and fills the fields from it, so the old copy would bring the old text back.
  visit_ = store_->consultation(c.id);
  showStatus(QStringLiteral("Консультация сохранена."));
  showConsultations();
  search();
  return true;
}

void PatientsWindow::checkForChanges() {
  if (!store_) return;
  // Comparing stamps is cheap enough for each tick of the timer; the list is read again only when
  // they differ.
  if (store_->changeStamp() == stamp_) return;
  // Another program changed the file: the list again, and the card and the
  // consultation unless they are being edited here.
  search();
  if (!cardChanged() && !visitChanged() && card_ && card_->id > 0) {
    const int64_t keep = currentConsultationId();
    card_ = store_->patient(card_->id);
    // The patient is gone from the store, so the consultation on show goes as well and both forms
    // become blank.
    if (!card_) visit_.reset();
    showCard();
    showConsultations();
    if (keep) selectConsultation(keep);
  }
}

void PatientsWindow::refresh() {
  // Forgets the last stamp, so the comparison fails for a stamp other than -1 and the list is read
  // again even though no other program touched the file.
  stamp_ = -1;
  checkForChanges();
}

// ---------------------------------------------------------------------------
// Commands

void PatientsWindow::newPatient() {
  // Edits of the card on show are settled before it is replaced. The new card exists only in
  // card_, with id 0; it reaches the store with the first save.
  if (!ensureStore() || !mayLeave()) return;
  card_ = records::Patient{};
  visit_.reset();
  {
    // Clearing the selection is part of the switch to the blank card, not a choice by the user, so
    // its signal is held back.
    const QSignalBlocker quiet(patientList_->selectionModel());
    patientList_->clearSelection();
  }
  showCard();
  showConsultations();
  showStatus(QStringLiteral("Новая карточка: введите фамилию."));
  surnameEdit_->setFocus();
}

void PatientsWindow::deletePatient() {
  // A card with id 0 was not stored yet, so there is nothing to delete.
  if (!store_ || !card_ || card_->id == 0) return;
  const QString name = q(records::fullName(*card_));
  if (dialogs::messageBox(this, kCaption,
                          QStringLiteral("Удалить карточку «%1» со всеми консультациями? Её можно вернуть командой "
                                         "«Отменить удаление», а %2 дней — и позже.")
                              .arg(name)
                              .arg(records::kBinDays),
                          dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNo,
                          dialogs::MsgAnswer::No) != dialogs::MsgAnswer::Yes)
    return;
  try {
    store_->deletePatient(card_->id);
  } catch (const records::RecordsError& e) {
    dialogs::messageBox(this, kCaption, message(e), dialogs::MsgIcon::Error);
    return;
  }
  // Noted only after the store has done it, so the undo list holds no failed deletion. The flag
  // tells undoDelete() which kind of record the id belongs to.
  deleted_.push_back({true, card_->id});
  // Both are cleared before the refills, which would otherwise show the deleted record again. The
  // name was taken earlier, as the message at the end still needs it.
  card_.reset();
  visit_.reset();
  showCard();
  showConsultations();
  search();
  // Set after search(), which writes the number of patients to the same label.
  showStatus(QStringLiteral("Карточка «%1» удалена.").arg(name));
}

void PatientsWindow::deleteConsultation() {
  if (!store_ || !visit_) return;
  if (dialogs::messageBox(this, kCaption,
                          QStringLiteral("Удалить консультацию от %1? Её можно вернуть командой «Отменить удаление».")
                              .arg(q(records::displayDate(visit_->visited))),
                          dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNo,
                          dialogs::MsgAnswer::No) != dialogs::MsgAnswer::Yes)
    return;
  try {
    store_->deleteConsultation(visit_->id);
  } catch (const records::RecordsError& e) {
    dialogs::messageBox(this, kCaption, message(e), dialogs::MsgIcon::Error);
    return;
  }
  deleted_.push_back({false, visit_->id});
  undoDeleteAction_->setEnabled(true);
  // Cleared after its id has gone into the undo list; showConsultations() then finds nothing to
  // select and blanks the fields.
  visit_.reset();
  showConsultations();
  search();
}

void PatientsWindow::undoDelete() {
  if (!store_ || deleted_.empty()) return;
  // The latest deletion comes back first. It is copied, because the entry leaves the list before
  // its id is used for the last time.
  const Deleted last = deleted_.back();
  try {
    if (last.patient)
      store_->restorePatient(last.id);
    else
      store_->restoreConsultation(last.id);
  } catch (const records::RecordsError& e) {
    dialogs::messageBox(this, kCaption, message(e), dialogs::MsgIcon::Error);
    return;
  }
  // Removed only after a successful restore, so a failed one can be tried again.
  deleted_.pop_back();
  undoDeleteAction_->setEnabled(!deleted_.empty());
  // The list is read first, so that the restored patient has a row for selectPatient() to select.
  search();
  if (last.patient) {
    selectPatient(last.id);
  } else {
    // The consultation is selected if its patient is the one on show. For another patient it is
    // restored all the same, and selectConsultation() finds no row.
    showConsultations();
    selectConsultation(last.id);
  }
  showStatus(QStringLiteral("Удаление отменено."));
}

void PatientsWindow::showBin() {
  // The dialog ends with a reload of the window, so open edits are settled before it begins.
  if (!ensureStore() || !mayLeave()) return;
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("binDialog"));
  dialog.setWindowTitle(QStringLiteral("Корзина картотеки"));
  auto* box = new QVBoxLayout(&dialog);
  box->addWidget(new QLabel(QStringLiteral("Удалённое хранится %1 дней, затем стирается.").arg(records::kBinDays),
                            &dialog));
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("binList"));
  box->addWidget(list, 1);
  auto* buttons = new QHBoxLayout;
  auto* restore = new QPushButton(QStringLiteral("Вернуть"), &dialog);
  restore->setObjectName(QStringLiteral("binRestoreButton"));
  auto* close = new QPushButton(QStringLiteral("Закрыть"), &dialog);
  buttons->addStretch(1);
  buttons->addWidget(restore);
  buttons->addWidget(close);
  box->addLayout(buttons);
  std::vector<records::PatientStore::BinEntry> entries;
  // Reads the bin and rebuilds the list. Row i of the list is entries[i]; the restore button
  // depends on this, so the two must be filled together and in the same order.
  const auto fill = [&] {
    list->clear();
    entries = store_->bin();
    for (const auto& e : entries)
      list->addItem((e.patient ? QStringLiteral("Пациент: ") : QStringLiteral("Консультация: ")) + q(e.title) +
                    QStringLiteral(" — удалено ") + q(e.deleted));
    restore->setEnabled(!entries.empty());
    if (!entries.empty()) list->setCurrentRow(0);
  };
  connect(restore, &QPushButton::clicked, &dialog, [&] {
    const int row = list->currentRow();
    // With nothing selected currentRow() is -1.
    if (row < 0 || row >= static_cast<int>(entries.size())) return;
    const auto& e = entries[static_cast<std::size_t>(row)];
    try {
      if (e.patient)
        store_->restorePatient(e.id);
      else
        store_->restoreConsultation(e.id);
    } catch (const records::RecordsError& error) {
      dialogs::messageBox(&dialog, kCaption, message(error), dialogs::MsgIcon::Error);
      return;
    }
    // Must stay the last step: it replaces entries, and e refers to an element of it.
    fill();
  });
  connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  fill();
  dialog.resize(520, 360);
  dialogs::execDialog(dialog);
  // A restored patient has to appear in the list behind the dialog. refresh() forces the reading,
  // and showConsultations() then brings in a restored consultation of the patient on show.
  refresh();
  showConsultations();
}

// Ties the case in the main window to a consultation: from now on saving it goes to saveCaseInto()
// and its report heading comes from the patient's record. The caption names the patient and the
// date of the visit.
void PatientsWindow::linkCase(const records::Patient& patient, const records::Consultation& c) {
  const QString caption = q(records::fullName(patient)) + QStringLiteral(" — ") + q(records::displayDate(c.visited));
  desk_.setCaseName(caption);
  // The callbacks hold the id and not the records, so they read the store when called and see
  // later edits of the patient or the visit.
  const int64_t id = c.id;
  desk_.caseFile.consultationLink = CaseFileCommands::ConsultationLink{
      caption,
      [this, id] { return saveCaseInto(id); },
      [this, id] {
        const auto visit = store_->consultation(id);
        const auto owner = visit ? store_->patient(visit->patient) : std::nullopt;
        // If the consultation or its patient is gone, the heading is empty.
        return owner ? records::consultationHeading(*owner, *visit) : casereport::Heading{};
      },
      id, toNativePath(filePath())};
}

// Ties a recovered case to its consultation after a restart. True is returned only when the link
// was made; otherwise the case stays without one. Failures are silent here, apart from the
// messages ensureStore() may show.
bool PatientsWindow::relinkRecovered(const recovery::Link& link) {
  // Another card index file, or none here now: nothing is made for it.
  const QString path = filePath();
  if (link.consultation <= 0 || link.cardIndex != toNativePath(path) || !QFileInfo(path).isFile()) return false;
  if (!ensureStore()) return false;
  try {
    const std::optional<records::Consultation> c = store_->consultation(link.consultation);
    const std::optional<records::Patient> owner = c ? store_->patient(c->patient) : std::nullopt;
    if (!owner) return false;
    linkCase(*owner, *c);
  } catch (const records::RecordsError&) {
    return false;
  }
  return true;
}

// The save command of a linked case ends here; true means the case was written. It may be called
// while this window is hidden, so its messages belong to the main window.
bool PatientsWindow::saveCaseInto(int64_t id) {
  // Read afresh from the store instead of taken from visit_, which may be another consultation or
  // hold older text. Only the case, its lines and the leading remedies are replaced; the stored
  // complaints and prescription remain.
  std::optional<records::Consultation> c = store_ ? store_->consultation(id) : std::nullopt;
  if (!c) {
    // The consultation went (another program, or the bin): the case is a file again.
    desk_.caseFile.consultationLink.reset();
    dialogs::messageBox(desk_.owner, QStringLiteral("Тарво"),
                        QStringLiteral("Консультации этого случая больше нет в картотеке; сохраните случай в файл."),
                        dialogs::MsgIcon::Warning);
    return desk_.saveCaseAs();
  }
  try {
    CaseEngine& engine = desk_.events.session().engine();
    c->caseFile = records::caseFileBytes(engine, desk_.repertory, scratchFolder());
    c->lines = records::storedLines(engine);
    c->topRemedies = records::leadingRemedies(engine, desk_.repertory);
    store_->updateConsultation(*c);
  } catch (const records::RecordsError& e) {
    dialogs::messageBox(desk_.owner, QStringLiteral("Тарво"), message(e), dialogs::MsgIcon::Error);
    // The link is kept and the case stays marked as unsaved, so the user can save again.
    return false;
  }
  desk_.events.setSaved(true);
  // The consultation shown takes the new case and revision; what is being
  // typed into its fields stays a change of its own.
  if (visit_ && visit_->id == id) {
    if (const auto stored = store_->consultation(id)) {
      visit_->caseFile = stored->caseFile;
      visit_->lines = stored->lines;
      visit_->topRemedies = stored->topRemedies;
      visit_->revision = stored->revision;
    }
  }
  if (card_ && card_->id == c->patient) {
    // The typed text is taken before the list is rebuilt, and so is the answer whether it differs
    // from visit_; after the refill both would be lost. Once put back, the text still differs from
    // visit_ and is saved in the usual way.
    const records::Consultation kept = visit_ ? visitFromForm() : records::Consultation{};
    const bool editing = visitChanged();
    showConsultations();
    // showConsultations refills the fields from visit_: put the typing back.
    if (editing && visit_) {
      filling_ = true;
      complaintsEdit_->setPlainText(q(kept.complaints));
      visitNotesEdit_->setPlainText(q(kept.notes));
      visitEdit_->setText(q(kept.visited));
      followUpEdit_->setText(q(kept.followUp));
      remedyBox_->setCurrentText(q(kept.prescription.remedy));
      potencyEdit_->setText(q(kept.prescription.potency));
      dosageEdit_->setText(q(kept.prescription.dosage));
      prescriptionEdit_->setText(q(kept.prescription.text));
      filling_ = false;
    }
  }
  return true;
}

void PatientsWindow::newConsultationFromCase() {
  // mayLeave() comes last in the condition, so no question is asked when there is no stored
  // patient to add to.
  if (!store_ || !card_ || card_->id == 0 || !mayLeave()) return;
  records::Consultation c;
  c.patient = card_->id;
  // The first 16 characters are the date with hours and minutes, as the visit field expects:
  // "2024-03-05 14:30:12" becomes "2024-03-05 14:30".
  c.visited = records::localTime().substr(0, 16);
  try {
    CaseEngine& engine = desk_.events.session().engine();
    c.caseFile = records::caseFileBytes(engine, desk_.repertory, scratchFolder());
    c.lines = records::storedLines(engine);
    c.topRemedies = records::leadingRemedies(engine, desk_.repertory);
    c.id = store_->addConsultation(c);
  } catch (const records::RecordsError& e) {
    dialogs::messageBox(this, kCaption, message(e), dialogs::MsgIcon::Error);
    return;
  }
  // The case in the main window is now this consultation's.
  desk_.events.setSaved(true);
  // Follows the successful write, because the link needs the id the store gave. From here on
  // saving the case updates this consultation instead of asking for a file.
  linkCase(*card_, *store_->consultation(c.id));
  // Set before the list is rebuilt, so that showConsultations() selects the new row and fills the
  // fields from it.
  visit_ = store_->consultation(c.id);
  showConsultations();
  search();
  complaintsEdit_->setFocus();
  showStatus(QStringLiteral("Случай сохранён как консультация; запишите жалобы и назначение."));
}

void PatientsWindow::openConsultationCase() {
  if (!store_ || !visit_ || !card_) return;
  // The fields are saved first, then the user is asked about the case now in the main window.
  // Either refusal ends the command with that case untouched.
  if (!saveConsultation()) return;
  if (!desk_.caseFile.mayReplaceCase()) return;
  // Copied only after mayReplaceCase(). If the case being replaced belongs to this same
  // consultation and is saved on the way, saveCaseInto() has put the new bytes into visit_, and
  // the copy must include them.
  const records::Consultation c = *visit_;
  // The loaded repertory may differ from the one the case was saved with, so the stored lines are
  // looked up in it. What comes back is the case to open, with the lines not found and the number
  // of those that moved.
  const records::LookedUpCase found = records::lookUpCase(c.caseFile, c.lines, desk_.repertory);
  std::string error;
  try {
    // The case is opened from a path, so its bytes go through a scratch file beside the database.
    // scratch must stay in scope until open() has returned.
    records::ScratchCase scratch(scratchFolder());
    scratch.write(found.caseFile);
    error = desk_.events.open(scratch.path());
  } catch (const records::RecordsError& e) {
    error = e.what();
  }
  if (!error.empty()) {
    dialogs::messageBox(this, QStringLiteral("Ошибка"), toQString(error), dialogs::MsgIcon::Error);
    return;
  }
  // The case was read from a scratch path, which is no file of the user's, so it gets no file
  // name; its place is the consultation.
  desk_.events.setFileName({});
  // A case whose lines had to be looked up differs from what is stored.
  desk_.events.setSaved(found.missing.empty() && found.moved == 0);
  linkCase(*card_, c);
  // Only missing lines are worth a message. With 2 lines moved and none missing the case is just
  // marked as unsaved; with 1 missing it is marked as unsaved and the line is named here.
  if (!found.missing.empty()) {
    QString list;
    for (const records::StoredLine& l : found.missing) list += QStringLiteral("\n• ") + q(l.title);
    dialogs::messageBox(desk_.owner, QStringLiteral("Тарво"),
                        QStringLiteral("Этих симптомов случая нет в загруженном реперториуме, они не открыты:") + list,
                        dialogs::MsgIcon::Warning);
  }
  desk_.owner->raise();
  desk_.owner->activateWindow();
}

void PatientsWindow::followUp() {
  if (!store_ || !visit_ || !mayLeave()) return;
  // Copied after mayLeave(), so edits saved there are included. The copy also takes over the case
  // and the prescription, as a start for the new visit.
  records::Consultation c = *visit_;
  // Id 0 marks a record not yet stored; addConsultation() returns the real one.
  c.id = 0;
  c.visited = records::localTime().substr(0, 16);
  // The planned date belonged to the earlier visit. The case in the main window is neither opened
  // nor linked here.
  c.followUp.clear();
  try {
    c.id = store_->addConsultation(c);
  } catch (const records::RecordsError& e) {
    dialogs::messageBox(this, kCaption, message(e), dialogs::MsgIcon::Error);
    return;
  }
  visit_ = store_->consultation(c.id);
  showConsultations();
  search();
  complaintsEdit_->setFocus();
  showStatus(QStringLiteral("Повторный приём: копия консультации от %1.").arg(q(records::displayDate(c.visited))));
}

void PatientsWindow::importCases() {
  if (!store_ || !card_ || card_->id == 0) return;
  dialogs::FileDialogOptions options;
  options.title = QStringLiteral("Импорт случаев");
  options.filter = QStringLiteral("Тарво (*.trv)|*.trv|Все файлы|*.*");
  options.defaultExt = QStringLiteral("trv");
  options.fileMustExist = true;
  options.initialDir = QFileInfo(desk_.caseFile.openDialog.fileName).path();
  const QStringList names = dialogs::openFileNamesDialog(this, options);
  if (names.isEmpty()) return;
  // The files are taken one by one, and a failure does not stop the rest. Of 3 files with 1
  // unreadable, 2 are added and the third is named with its reason in the closing message.
  int added = 0;
  QString failures;
  for (const QString& name : names) {
    records::Consultation c;
    c.patient = card_->id;
    // Dated by the file's time.
    c.visited = u(QFileInfo(name).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // c already carries the patient and the date and is filled further from the file. An empty
    // text means success; a reason leads past the store to the list of failures.
    std::string error = records::readCaseForStore(toNativePath(name), desk_.repertory, c);
    if (error.empty()) {
      try {
        store_->addConsultation(c);
        ++added;
        continue;
      } catch (const records::RecordsError& e) {
        error = e.what();
      }
    }
    failures += QStringLiteral("\n") + QFileInfo(name).fileName() + QStringLiteral(": ") + toQString(error);
  }
  showConsultations();
  search();
  QString text = QStringLiteral("Добавлено консультаций: %1.").arg(added);
  if (!failures.isEmpty()) text += QStringLiteral("\nНе добавлены:") + failures;
  dialogs::messageBox(this, kCaption, text, failures.isEmpty() ? dialogs::MsgIcon::Info : dialogs::MsgIcon::Warning);
}

void PatientsWindow::exportPatient() {
  // The page is built from the store and not from the form, so open edits are saved before it is
  // made.
  if (!store_ || !card_ || card_->id == 0 || !mayLeave()) return;
  dialogs::FileDialogOptions options;
  options.title = QStringLiteral("Экспорт пациента");
  options.filter = QStringLiteral("Страница HTML (*.html)|*.html|Документ PDF (*.pdf)|*.pdf");
  options.defaultExt = QStringLiteral("html");
  options.overwritePrompt = true;
  options.fileName = q(records::fullName(*card_)) + QStringLiteral(".html");
  const QString name = dialogs::saveFileDialog(this, options);
  if (name.isEmpty()) return;
  // The ending of the chosen name decides, not the filter picked in the dialog. "card.PDF" gives a
  // PDF; another ending gives HTML.
  const bool pdf = name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
  std::string failure;
  try {
    const std::string html = records::patientHtml(*store_, card_->id, desk_.repertory, !pdf);
    // Both ways return an empty text on success and otherwise the reason in cp1251, the same
    // encoding as the exception below, so one message box serves them all.
    failure = pdf ? patientpdf::write(html, toNativePath(name)) : casereport::save(toNativePath(name), html);
  } catch (const records::RecordsError& e) {
    failure = e.what();
  }
  if (!failure.empty())
    dialogs::messageBox(this, kCaption, toQString(failure), dialogs::MsgIcon::Error);
  else
    showStatus(QStringLiteral("Записано: ") + QDir::toNativeSeparators(name));
}

void PatientsWindow::backup() {
  // The menu command comes here without showing the window, so the dialogs that follow belong to
  // the owner, which is visible.
  if (!ensureStore()) return;
  dialogs::FileDialogOptions options;
  options.title = QStringLiteral("Резервная копия картотеки");
  options.filter = QStringLiteral("Картотека (*.sqlite)|*.sqlite|Все файлы|*.*");
  options.defaultExt = QStringLiteral("sqlite");
  options.overwritePrompt = true;
  // The suggested name carries the date, for example patients-2024-03-05.sqlite, so copies of
  // different days do not replace one another.
  options.fileName = QStringLiteral("patients-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                     QStringLiteral(".sqlite");
  const QString name = dialogs::saveFileDialog(desk_.owner, options);
  if (name.isEmpty()) return;
  try {
    store_->backupTo(toNativePath(name));
  } catch (const records::RecordsError& e) {
    dialogs::messageBox(desk_.owner, kCaption, message(e), dialogs::MsgIcon::Error);
    return;
  }
  dialogs::messageBox(desk_.owner, kCaption,
                      QStringLiteral("Резервная копия картотеки записана:\n") + QDir::toNativeSeparators(name),
                      dialogs::MsgIcon::Info);
}
