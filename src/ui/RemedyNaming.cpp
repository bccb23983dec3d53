/*
 * Holds one program-wide source of remedy names, either a file or a table lent by the caller, and
 * answers lookups from it. Whichever of useFile and useNames was called last decides; fullName and
 * toolTip both go through names(), which loads the file when first asked.
 */
#include "ui/RemedyNaming.h"

#include <optional>

#include "analysis/fullnames.h"
#include "platform/qtext.h"

namespace remedynaming {
namespace {

struct State {
  std::string path;
  std::optional<RemedyFullNames> fromFile;  // read at the first use
  const RemedyFullNames* given = nullptr;
  bool useGiven = false;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void useFile(const std::string& path) {
  State& s = state();
  s.path = path;
  // Dropping the loaded table makes the next names() read the new path; references returned from
  // the old table end here.
  s.fromFile.reset();
  s.useGiven = false;
}

void useNames(const RemedyFullNames* names) {
  State& s = state();
  s.given = names;
  s.useGiven = true;
}

const RemedyFullNames& names() {
  static const RemedyFullNames none;
  State& s = state();
  if (s.useGiven) return s.given ? *s.given : none;
  if (!s.fromFile) {
    // The empty table is made before loading, so an empty path gives no names and the file is not
    // read again at each lookup.
    s.fromFile.emplace();
    if (!s.path.empty()) s.fromFile->load(s.path);
  }
  return *s.fromFile;
}

QString fullName(std::string_view abbreviation) { return toQString(names().of(abbreviation)); }

QString toolTip(std::string_view abbreviation) {
  const QString abbr = toQString(abbreviation);
  const QString name = fullName(abbreviation);
  return name.isEmpty() ? abbr : name + QStringLiteral(" (") + abbr + QLatin1Char(')');
}

}  // namespace remedynaming
