/*
 * Reads, checks and writes the program's settings file, and keeps one copy of the settings for the
 * process. appsettings::current() loads that copy on first use through reload() and returns it for
 * changing in place; save() writes all of it to the path file() picks. usable() decides whether a
 * file is taken as a whole, after which read() checks the values one by one, so a bad value costs
 * only its own entry.
 */
#include "ui/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/qtext.h"
#include "ui/WindowPlacement.h"
#include "ui/appvalues.h"

namespace {

// The first key of every file this program writes, with the layout's number.
const QString kFormatKey = QStringLiteral("format");
// A file with any other number is refused by usable() and set aside by write(), so raising this
// resets the settings of existing users.
constexpr int kFormat = 1;
// A settings file is a few kilobytes; anything much larger is no file of ours.
constexpr qint64 kLargestFile = 1 << 20;
constexpr int kLargestColumn = 10000;

// Gives 0 for missing, malformed and out-of-range values alike, so 7 or 17 reads as the program's
// own size.
int fontOrDefault(const QSettings& s, const QString& key) {
  bool ok = false;
  const int v = s.value(key).toInt(&ok);
  return ok && v >= AppSettings::kMinFont && v <= AppSettings::kMaxFont ? v : 0;
}

bool flagOr(const QSettings& s, const QString& key, bool fallback) {
  const QString v = s.value(key).toString().trimmed().toLower();
  if (v == QLatin1String("true") || v == QLatin1String("1")) return true;
  if (v == QLatin1String("false") || v == QLatin1String("0")) return false;
  return fallback;
}

// An INI value with an unquoted comma comes back from QSettings as a string list, not a string,
// and is refused. So is a relative path, which would depend on the working directory.
QString pathOrEmpty(const QSettings& s, const QString& key) {
  const QVariant v = s.value(key);
  if (v.typeId() != QMetaType::QString) return QString();
  const QString path = v.toString();
  return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

// "x y width height" and an optional "max".
std::optional<WindowPlace> placeFrom(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 4 && !(parts.size() == 5 && parts[4] == QLatin1String("max"))) return std::nullopt;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    // Beyond any desktop: taken for damage, not a place.
    if (!ok || v[i] < -100000 || v[i] > 100000) return std::nullopt;
  }
  if (v[2] < 50 || v[3] < 50) return std::nullopt;
  // For example, "100 50 800 600 max" gives a rectangle of 800 by 600 at 100, 50, maximized
  // because of the fifth part.
  return WindowPlace{QRect(v[0], v[1], v[2], v[3]), parts.size() == 5};
}

QString placeText(const WindowPlace& p) {
  const QRect& g = p.geometry;
  QString text = QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
  if (p.maximized) text += QStringLiteral(" max");
  return text;
}

QString configHome() {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.startsWith(QLatin1Char('/'))) return config;
  return QDir::homePath() + QStringLiteral("/.config");
}

// Whether the file holds settings of this program that can be read.
bool usable(const QString& file) {
  // A missing file counts as usable, so a first run is not reported as damage and write() can
  // create it. An existing but empty file has no format number and is refused. The size is checked
  // before QSettings loads the contents.
  const QFileInfo info(file);
  if (!info.exists()) return true;
  if (!info.isFile() || info.size() > kLargestFile) return false;
  QSettings s(file, QSettings::IniFormat);
  if (s.status() != QSettings::NoError) return false;
  bool ok = false;
  return s.value(kFormatKey).toInt(&ok) == kFormat && ok;
}

QString& fileOverride() {
  static QString path;
  return path;
}

}  // namespace

AppSettings AppSettings::read(const QString& file, bool* damaged) {
  AppSettings out;
  const bool good = usable(file);
  if (damaged) *damaged = !good;
  if (!good || !QFileInfo::exists(file)) return out;
  QSettings s(file, QSettings::IniFormat);

  out.chapterListFont = fontOrDefault(s, QStringLiteral("fonts/chapterList"));
  out.rubricListFont = fontOrDefault(s, QStringLiteral("fonts/rubricLists"));
  out.caseTableFont = fontOrDefault(s, QStringLiteral("fonts/caseTable"));
  out.largeButtons = flagOr(s, QStringLiteral("view/largeButtons"), out.largeButtons);
  out.hints = flagOr(s, QStringLiteral("view/hints"), out.hints);
  out.treeMode = flagOr(s, QStringLiteral("view/treeMode"), out.treeMode);
  out.remedyCounts = flagOr(s, QStringLiteral("view/remedyCounts"), out.remedyCounts);
  out.glossHints = flagOr(s, QStringLiteral("view/glossHints"), out.glossHints);
  out.searchGloss = flagOr(s, QStringLiteral("search/gloss"), out.searchGloss);
  bool ok = false;
  const int top = s.value(QStringLiteral("analysis/top")).toInt(&ok);
  // These are the numbers of AnalysisWindow::kTopChoices; one added there but not here could be
  // saved but would read back as the default.
  if (ok && (top == 10 || top == 20 || top == 30 || top == 50)) out.analysisTop = top;

  out.lastCase = pathOrEmpty(s, QStringLiteral("folders/lastCase"));
  out.reportFolder = pathOrEmpty(s, QStringLiteral("folders/report"));
  out.analysisFolder = pathOrEmpty(s, QStringLiteral("folders/analysis"));

  // One key a case, so that a name with a comma stays whole.
  const int recent = s.beginReadArray(QStringLiteral("recentCases"));
  for (int i = 0; i < std::min(recent, kRecentCases); ++i) {
    s.setArrayIndex(i);
    const QString path = pathOrEmpty(s, QStringLiteral("file"));
    if (!path.isEmpty() && !out.recentCases.contains(path)) out.recentCases << path;
  }
  s.endArray();

  s.beginGroup(QStringLiteral("windows"));
  for (const QString& key : s.childKeys())
    if (const auto place = placeFrom(s.value(key).toString())) out.windows.insert(key, *place);
  s.endGroup();
  s.beginGroup(QStringLiteral("states"));
  for (const QString& key : s.childKeys()) {
    const QVariant v = s.value(key);
    if (v.typeId() == QMetaType::QByteArray) out.states.insert(key, v.toByteArray());
  }
  s.endGroup();
  s.beginGroup(QStringLiteral("columns"));
  for (const QString& key : s.childKeys()) {
    QList<int> widths;
    bool good = true;
    for (const QString& part : s.value(key).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const int w = part.toInt(&ok);
      good = good && ok && w >= 0 && w <= kLargestColumn;
      widths << w;
    }
    // Widths belong to columns by position, so one bad number drops the whole list: "120 x 40" is
    // ignored rather than giving 40 to the second column.
    if (good && !widths.isEmpty() && widths.size() <= 64) out.columns.insert(key, widths);
  }
  s.endGroup();
  return out;
}

bool AppSettings::write(const QString& file) const {
  if (file.isEmpty()) return false;
  const QFileInfo info(file);
  if (!QDir().mkpath(info.absolutePath())) return false;
  if (!usable(file)) {
    // Not ours, or damaged: kept aside rather than overwritten.
    QFile::remove(file + QStringLiteral(".bad"));
    // QFile::rename does not overwrite, hence the removal of an earlier .bad file. If the rename
    // fails, nothing is written and the unusable file stays as it was.
    if (!QFile::rename(file, file + QStringLiteral(".bad"))) return false;
  }
  QSettings s(file, QSettings::IniFormat);
  // Fonts of 0, empty paths and invalid places are left out below; without this, their old values
  // would survive in the file and return at the next read.
  s.clear();
  s.setValue(kFormatKey, kFormat);
  auto font = [&](const char* key, int v) {
    if (v) s.setValue(QLatin1String(key), v);
  };
  font("fonts/chapterList", chapterListFont);
  font("fonts/rubricLists", rubricListFont);
  font("fonts/caseTable", caseTableFont);
  s.setValue(QStringLiteral("view/largeButtons"), largeButtons);
  s.setValue(QStringLiteral("view/hints"), hints);
  s.setValue(QStringLiteral("view/treeMode"), treeMode);
  s.setValue(QStringLiteral("view/remedyCounts"), remedyCounts);
  s.setValue(QStringLiteral("view/glossHints"), glossHints);
  s.setValue(QStringLiteral("search/gloss"), searchGloss);
  if (analysisTop) s.setValue(QStringLiteral("analysis/top"), analysisTop);
  auto path = [&](const char* key, const QString& v) {
    if (!v.isEmpty()) s.setValue(QLatin1String(key), v);
  };
  path("folders/lastCase", lastCase);
  path("folders/report", reportFolder);
  path("folders/analysis", analysisFolder);
  s.beginWriteArray(QStringLiteral("recentCases"));
  for (int i = 0; i < recentCases.size(); ++i) {
    s.setArrayIndex(i);
    s.setValue(QStringLiteral("file"), recentCases[i]);
  }
  s.endArray();
  for (auto it = windows.begin(); it != windows.end(); ++it)
    if (it->isValid()) s.setValue(QStringLiteral("windows/") + it.key(), placeText(*it));
  for (auto it = states.begin(); it != states.end(); ++it)
    s.setValue(QStringLiteral("states/") + it.key(), *it);
  for (auto it = columns.begin(); it != columns.end(); ++it) {
    QStringList parts;
    for (int w : *it) parts << QString::number(w);
    s.setValue(QStringLiteral("columns/") + it.key(), parts.join(QLatin1Char(' ')));
  }
  // QSettings writes a new file and renames it over the old one.
  s.sync();
  // The status is asked after sync, which does the writing; left to the destructor, a failed write
  // would go unnoticed.
  return s.status() == QSettings::NoError;
}

// The path is made absolute and cleaned so that "/a/./b" and "/a/b" count as one case. Removing
// before prepending turns A, B, C into C, A, B when C is noted again. Symbolic links are not
// resolved.
void AppSettings::noteCase(const QString& path) {
  if (path.isEmpty()) return;
  const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  lastCase = clean;
  recentCases.removeAll(clean);
  recentCases.prepend(clean);
  while (recentCases.size() > kRecentCases) recentCases.removeLast();
}

void AppSettings::forgetCase(const QString& path) {
  const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  recentCases.removeAll(clean);
  recentCases.removeAll(path);
}

namespace appsettings {

// Decided afresh on each call: the override first, then a file beside the executable if the
// installed marker is absent and that file is writable or can be created, else the user's
// configuration folder. A read-only file beside the executable leads to the configuration folder
// even when its own folder is writable.
QString file() {
  if (!fileOverride().isEmpty()) return fileOverride();
  const QString own = fromNativePath(exeDir);
  const bool installed = QFileInfo::exists(own + QStringLiteral("/installed-layout"));
  if (!installed && !own.isEmpty()) {
    // A portable copy keeps its settings with it, when its folder takes them.
    const QFileInfo folder(own);
    const QString beside = own + QStringLiteral("/tarvo.conf");
    if (folder.isDir() && (QFileInfo(beside).isWritable() || (!QFileInfo::exists(beside) && folder.isWritable())))
      return beside;
  }
  return configHome() + QStringLiteral("/tarvo/tarvo.conf");
}

void setFile(const QString& path) {
  fileOverride() = path;
  reload();
}

namespace {
std::optional<AppSettings>& stored() {
  static std::optional<AppSettings> settings;
  return settings;
}
}  // namespace

AppSettings& current() {
  if (!stored()) reload();
  return *stored();
}

// Assigns into the stored object, so a reference from current() stays valid but sees the new
// values, and unsaved changes are lost. A damaged file leaves the defaults there.
bool reload() {
  bool damaged = false;
  stored() = AppSettings::read(file(), &damaged);
  return damaged;
}

bool save() { return current().write(file()); }

bool restorePlace(QWidget* window, const WindowPlace& place) {
  if (!window || !place.isValid()) return false;
  QList<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return false;
  // The saved geometry excludes the frame, so the margins are added before the place is fitted to
  // the screens.
  const QMargins margins = placement::frameMargins(window);
  const QRect frame =
      placement::restoredFrame(place.geometry.marginsAdded(margins), screens, primary->availableGeometry());
  placement::setFrame(window, frame, margins);
  // Set after the geometry, so that leaving the maximised state can return the window to the saved
  // place.
  if (place.maximized) window->setWindowState(window->windowState() | Qt::WindowMaximized);
  return true;
}

WindowPlace placeOf(const QWidget* window) {
  if (!window) return {};
  const bool maximized = window->isMaximized();
  // Keeps the size the window returns to from the maximised or full-screen state; full screen
  // itself is not recorded. When Qt has no valid normal geometry, the current one serves.
  QRect g = maximized || window->isFullScreen() ? window->normalGeometry() : window->geometry();
  if (!g.isValid()) g = window->geometry();
  return WindowPlace{g, maximized};
}

}  // namespace appsettings
