// tarvo-cli patients: the card index of patients from the command line.
//
//   patients FILE add --surname S [--name N] [--patronymic P] [--born YYYY-MM-DD]
//                     [--sex m|f] [--phone T] [--email E] [--notes TEXT]
//   patients FILE list [QUERY...]
//   patients FILE show ID
//   patients FILE add-case ID DB CASE.trv [--date YYYY-MM-DD] [--notes TEXT] [--prescription TEXT]
//   patients FILE export ID DB OUT.html|OUT.pdf
//   patients FILE backup OUT
//
// FILE is created when missing. Output UTF-8, LF line ends.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/casereport.h"
#include "cli/cli.h"
#include "model/repertory.h"
#include "records/casestore.h"
#include "records/patientreport.h"
#include "records/patientstore.h"
#include "records/textfold.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace cli {
namespace {

using records::RecordsError;

// Options with a value, after the positional arguments; none twice.
struct Parsed {
  std::vector<std::string> positional;
  // Keyed by the name without its "--".
  std::map<std::string, std::string> options;
};

// Reads from index `from` on, which lets callers skip the command name. An unknown option, one
// without a value and a repeated one each make the whole line invalid.
std::optional<Parsed> parse(const Args& args, std::size_t from, const std::vector<std::string>& known) {
  Parsed p;
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.starts_with("--")) {
      const std::string name = a.substr(2);
      if (std::find(known.begin(), known.end(), name) == known.end() || i + 1 >= args.size() ||
          p.options.count(name))
        return std::nullopt;
      // The next argument is taken as the value whatever it looks like, so a note may itself begin
      // with "--".
      p.options[name] = args[++i];
    } else {
      p.positional.push_back(a);
    }
  }
  return p;
}

// An id is a whole positive number: "7" passes, while "", "0", "-3", "7a" and a value beyond
// int64_t do not.
std::optional<int64_t> parseId(std::string_view text) {
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || value <= 0) return std::nullopt;
  return value;
}

// A field on one line of output: control characters (tabs and line ends
// among them) as blanks, so that the columns stay columns.
std::string oneLine(std::string_view text) {
  std::string out;
  // The cast matters where char is signed: the bytes of a Cyrillic letter would be negative, count
  // as less than 0x20 and turn into blanks.
  for (char c : records::validUtf8(text)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  return out;
}

// A longer text after its label: its further lines indented under it.
void printField(const char* indent, const char* label, const std::string& value) {
  // An empty field prints nothing, not even its label.
  if (value.empty()) return;
  std::string text;
  // Dropping the carriage return makes a CRLF a single line break. With the indent "  ", the value
  // "a\r\nb" prints "  label: a" and then "    b". Tabs are kept here, unlike in oneLine, since
  // these lines have no columns.
  for (char c : records::validUtf8(value)) {
    if (c == '\n') {
      text += '\n';
      text += indent;
      text += "  ";
    } else if (c != '\r') {
      text += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
    }
  }
  std::cout << indent << label << ": " << text << '\n';
}

// The visit time that add-case stores when no --date is given.
std::string today() { return records::localTime().substr(0, 16); }

// The surname option must be present. For the others operator[] yields an empty string when they
// were not given, so the card is filled without a test for each one. Prints what addPatient
// returns.
int add(records::PatientStore& store, const Args& args) {
  auto p = parse(args, 1, {"surname", "name", "patronymic", "born", "sex", "phone", "email", "notes"});
  if (!p || !p->positional.empty() || !p->options.count("surname")) return usage();
  records::Patient card;
  card.surname = p->options["surname"];
  card.name = p->options["name"];
  card.patronymic = p->options["patronymic"];
  card.born = p->options["born"];
  card.sex = p->options["sex"];
  card.phone = p->options["phone"];
  card.email = p->options["email"];
  card.notes = p->options["notes"];
  std::cout << store.addPatient(card) << '\n';
  return 0;
}

// The words after the command are joined with single blanks into one query; with none, the empty
// query goes to search().
int list(records::PatientStore& store, const Args& args) {
  std::string query;
  for (std::size_t i = 1; i < args.size(); ++i) query += (i > 1 ? " " : "") + args[i];
  for (const records::PatientRow& r : store.search(query))
    std::cout << r.id << '\t' << oneLine(r.surname) << '\t' << oneLine(r.name) << '\t' << oneLine(r.patronymic) << '\t'
              << r.born << '\t' << r.lastVisit << '\n';
  return 0;
}

// Gives nullopt in two cases: silently for a malformed id, and with a message for a patient who is
// not there. Callers test parseId first and answer with usage, so for them an empty result means
// the message is already out and only the exit status 1 remains.
std::optional<records::Patient> patientArg(records::PatientStore& store, const std::string& text) {
  const auto id = parseId(text);
  if (!id) return std::nullopt;
  auto patient = store.patient(*id);
  if (!patient) printError(cp1251::fromUtf8("пациента с номером " + text + " нет в картотеке"));
  return patient;
}

// Exactly one id is expected. Consultations follow the card in the order the store gives them,
// each after a blank line and indented by two blanks.
int show(records::PatientStore& store, const Args& args) {
  if (args.size() != 2 || !parseId(args[1])) return usage();
  const auto p = patientArg(store, args[1]);
  if (!p) return 1;
  std::cout << "id: " << p->id << '\n';
  printField("", "surname", p->surname);
  printField("", "name", p->name);
  printField("", "patronymic", p->patronymic);
  printField("", "born", p->born);
  printField("", "sex", p->sex);
  printField("", "phone", p->phone);
  printField("", "email", p->email);
  printField("", "notes", p->notes);
  printField("", "created", p->created);
  printField("", "changed", p->changed);
  for (const records::Consultation& c : store.consultations(p->id)) {
    std::cout << "\nconsultation " << c.id << ": " << c.visited << '\n';
    printField("  ", "complaints", c.complaints);
    printField("  ", "notes", c.notes);
    printField("  ", "prescription", c.prescription.summary());
    printField("  ", "follow-up", c.followUp);
    printField("  ", "leading remedies", c.topRemedies);
    // Lines are numbered from 1 for the reader, while the index runs from 0.
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      std::cout << "  line " << i + 1 << ": " << c.lines[i].mark << '\t' << oneLine(c.lines[i].title) << '\n';
  }
  return 0;
}

int addCase(records::PatientStore& store, const Args& args) {
  auto p = parse(args, 1, {"date", "notes", "prescription"});
  if (!p || p->positional.size() != 3 || !parseId(p->positional[0])) return usage();
  // Looked up before the database is loaded, so a wrong number fails at once.
  const auto patient = patientArg(store, p->positional[0]);
  if (!patient) return 1;
  Repertory root;
  root.loadDatabase(p->positional[1]);
  const std::string& caseFile = p->positional[2];
  records::Consultation c;
  c.patient = patient->id;
  // A given date is passed on as typed; its form is not tested here.
  c.visited = p->options.count("date") ? p->options["date"] : today();
  c.notes = p->options["notes"];
  c.prescription.text = p->options["prescription"];
  // The file's own bytes, whatever they hold after the records.
  if (const std::string message = records::readCaseForStore(caseFile, root, c); !message.empty()) {
    // Returning here, ahead of addConsultation, means that a case file with a message leaves no
    // consultation behind.
    printError(message + " \"" + textfile::displayPath(caseFile) + "\"");
    return 1;
  }
  std::cout << store.addConsultation(c) << '\n';
  return 0;
}

// The HTML-to-PDF writer of the PDF module; null when this build has none.
using PdfHtmlWriter = std::string (*)(const std::string& utf8Html, const std::string& path);

// Takes two steps: the module exports a function, and calling that function gives the writer. The
// cast from void* is unchecked, so the Entry type and PdfHtmlWriter must match the module's own
// declarations exactly.
PdfHtmlWriter openHtmlPdfWriter() {
  using Entry = PdfHtmlWriter (*)();
  auto entry = reinterpret_cast<Entry>(pdfModuleEntry("tarvo_pdf_html_writer"));
  return entry ? entry() : nullptr;
}

int exportPatient(records::PatientStore& store, const Args& args) {
  if (args.size() != 4 || !parseId(args[1])) return usage();
  const std::string& out = args[3];
  const auto format = casereport::formatOfPath(out);
  // formatOfPath may return an empty optional, which differs from both values, so an unknown
  // ending is caught here together with the formats that only report writes.
  if (format != casereport::Format::Html && format != casereport::Format::Pdf) {
    printError(cp1251::fromUtf8("формат по имени \"") + textfile::displayPath(out) +
               cp1251::fromUtf8("\" не узнать: нужен файл .html или .pdf"));
    return 2;
  }
  const auto patient = patientArg(store, args[1]);
  if (!patient) return 1;
  Repertory root;
  root.loadDatabase(args[2]);
  const bool pdf = format == casereport::Format::Pdf;
  // The writer is sought before the page is built, so a build without PDF support stops before
  // composing anything.
  PdfHtmlWriter writer = pdf ? openHtmlPdfWriter() : nullptr;
  if (pdf && !writer) {
    printError(cp1251::fromUtf8("формат pdf не поддерживается в этой сборке tarvo-cli: выберите html"));
    return 1;
  }
  // The last argument differs by target: true for an HTML file, false for the page handed to the
  // PDF writer.
  const std::string html = records::patientHtml(store, patient->id, root, !pdf);
  // Both ways of writing report alike: an empty string is success, anything else the message to
  // print.
  const std::string failure = pdf ? writer(html, out) : casereport::save(out, html);
  if (!failure.empty()) {
    printError(failure);
    return 1;
  }
  return 0;
}

// There is no result to test: a RecordsError from backupTo is turned into a message and exit
// status 1 in patients().
int backup(records::PatientStore& store, const Args& args) {
  if (args.size() != 2) return usage();
  store.backupTo(args[1]);
  return 0;
}

}  // namespace

int patients(const Args& args) {
  if (args.size() < 2) return usage();
  const std::string& file = args[0];
  // The command stays at index 0, so the handlers find their own arguments from index 1: "FILE
  // show 7" reaches show as {"show", "7"}, hence its size test against 2.
  const Args rest(args.begin() + 1, args.end());
  const std::string& command = rest[0];
  // The command is resolved before the store is opened; otherwise a misspelt one would create
  // FILE.
  int (*run)(records::PatientStore&, const Args&) = nullptr;
  if (command == "add") run = add;
  else if (command == "list") run = list;
  else if (command == "show") run = show;
  else if (command == "add-case") run = addCase;
  else if (command == "export") run = exportPatient;
  else if (command == "backup") run = backup;
  if (!run) return usage();
  try {
    // The store lives until the handler has returned. Only RecordsError is caught here: other
    // exceptions, such as one from loading a database, go on to the caller of patients().
    auto store = records::PatientStore::open(file);
    return run(*store, rest);
  } catch (const RecordsError& e) {
    printError(e.what());
    return 1;
  }
}

}  // namespace cli
