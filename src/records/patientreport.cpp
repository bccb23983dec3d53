/*
 * Builds one HTML page from a patient's card and consultations. patientHtml reads both from the
 * store, has each consultation's case analysed against the repertory, and joins the body of each
 * analysis page to its own. The helpers append to the one output string, so the order of the calls
 * is the order of the page.
 */
#include "records/patientreport.h"

#include "analysis/casereport.h"
#include "records/casestore.h"
#include "text/cp1251.h"

namespace records {

namespace {

void escape(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      case '\r': break;
      default:
        // Other control characters have no place in a page.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
          out += ' ';
        else
          out += c;
    }
  }
}

// An empty value gives no row at all, so callers pass unfilled fields without testing them. The
// value is escaped; the label goes in as it is and must be plain text.
void row(std::string& out, const char* label, const std::string& value) {
  if (value.empty()) return;
  out += "<tr><th>";
  out += label;
  out += "</th><td>";
  escape(out, value);
  out += "</td></tr>\n";
}

// The body of a report page, its first heading one level down.
std::string bodyOf(const std::string& page, bool charts) {
  const std::size_t from = page.find("<body>");
  const std::size_t to = page.rfind("</body>");
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  // The 6 is the length of "<body>", so the cut starts just after the tag.
  std::string body = page.substr(from + 6, to - from - 6);
  // h1 becomes h3 and h2 becomes h4, which puts the analysis under this page's own h2. No loop
  // looks for a tag that another one writes, so each loop ends.
  for (std::size_t at; (at = body.find("<h1>")) != std::string::npos;) body.replace(at, 4, "<h3>");
  for (std::size_t at; (at = body.find("</h1>")) != std::string::npos;) body.replace(at, 5, "</h3>");
  for (std::size_t at; (at = body.find("<h2>")) != std::string::npos;) body.replace(at, 4, "<h4>");
  for (std::size_t at; (at = body.find("</h2>")) != std::string::npos;) body.replace(at, 5, "</h4>");
  if (!charts)
    for (std::size_t at; (at = body.find("<svg")) != std::string::npos;) {
      const std::size_t end = body.find("</svg>", at);
      // A picture without its closing tag takes the rest of the body with it; otherwise the loop
      // would find the same "<svg" again.
      body.erase(at, end == std::string::npos ? std::string::npos : end + 6 - at);
    }
  return body;
}

}  // namespace

std::string patientHtml(const PatientStore& store, int64_t id, Repertory& root, bool charts) {
  const std::optional<Patient> p = store.patient(id);
  // A patient in the bin counts as absent too, since the store's lookup skips deleted cards.
  if (!p) throw RecordsError(cp1251::fromUtf8("Пациента с номером " + std::to_string(id) + " нет в картотеке."));
  std::string out;
  std::string name;
  escape(name, fullName(*p));
  out += "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + name +
         "</title>\n<style>\n"
         "body { font-family: Arial, sans-serif; font-size: 11pt; margin: 1.5em; }\n"
         "h1 { font-size: 16pt; } h2 { font-size: 14pt; margin-top: 1.5em; border-top: 1px solid #808080; }\n"
         "h3 { font-size: 12pt; } h4 { font-size: 11pt; }\n"
         "table { border-collapse: collapse; font-size: 10pt; }\n"
         "th, td { border: 1px solid #808080; padding: 2px 6px; text-align: left; vertical-align: top; }\n"
         "td.n { text-align: right; } td.g { text-align: center; } .off { color: #808080; }\n"
         "</style>\n</head>\n<body>\n<h1>" + name + "</h1>\n<table>\n";
  row(out, "Дата рождения", displayDate(p->born));
  row(out, "Пол", p->sex == "m" ? "мужской" : p->sex == "f" ? "женский" : "");
  row(out, "Телефон", p->phone);
  row(out, "Эл. почта", p->email);
  row(out, "Заметки", p->notes);
  out += "</table>\n";
  const std::vector<Consultation> all = store.consultations(id);
  if (all.empty()) out += "<p>Консультаций нет.</p>\n";
  for (const Consultation& c : all) {
    // For "2024-03-05 14:30" the substr adds " 14:30" after the displayed date. The min keeps a
    // shorter text from making substr throw.
    out += "<h2>Консультация " + displayDate(c.visited) + c.visited.substr(std::min<std::size_t>(10, c.visited.size())) +
           "</h2>\n<table>\n";
    row(out, "Жалобы", c.complaints);
    row(out, "Заметки", c.notes);
    row(out, "Назначение", c.prescription.summary());
    row(out, "Следующий приём", displayDate(c.followUp));
    out += "</table>\n";
    // The analysis is made anew from the stored case, so the page follows the repertory passed in.
    const StoredCaseAnalysis a = analyseStoredCase(c, root);
    if (!a.missing.empty()) {
      out += "<p>Симптомы случая, которых нет в этом реперториуме:</p>\n<ul>\n";
      for (const StoredLine& l : a.missing) {
        out += "<li>";
        escape(out, l.title);
        out += "</li>\n";
      }
      out += "</ul>\n";
    }
    out += bodyOf(casereport::html(a.analysis, consultationHeading(*p, c)), charts);
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace records
