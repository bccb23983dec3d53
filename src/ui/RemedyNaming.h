// The remedies' full names as the windows show them: the one names file of
// the program (remedies.txt beside dat.dat, read at its first use) and the
// tooltip of a remedy shown by its abbreviation.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class RemedyFullNames;

namespace remedynaming {

// The file the names come from; it is read when first needed. A missing,
// unreadable or damaged file only leaves remedies without their names.
void useFile(const std::string& path);
// Names of the caller's instead, which must outlive their use (or null for
// none).
void useNames(const RemedyFullNames* names);
// The names (empty when there are none).
const RemedyFullNames& names();

// The full name of a remedy given by its abbreviation (cp1251), or an
// empty text when it has none.
QString fullName(std::string_view abbreviation);
// A remedy's tooltip: "Nux vomica (nux-v)", or the abbreviation alone.
QString toolTip(std::string_view abbreviation);

}  // namespace remedynaming
