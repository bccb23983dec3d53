/*
 * Holds the program's one glossary source and renders repertory text through it, either as rich
 * text for tooltips or painted into a grid cell. Naming a source only records it; a file is loaded
 * when a rendering first asks for the glossary. Without a glossary the rich text is empty, the
 * tooltip falls back to the plain cell hint and nothing is drawn in the cell.
 */
#include "ui/Glossing.h"

#include <memory>

#include "analysis/glossary.h"
#include "model/rubrictext.h"
#include "platform/canvas.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "text/textfile.h"
#include "ui/RubricText.h"

namespace glossing {

namespace {

constexpr std::size_t kCellTextLimit = 2048;
constexpr qsizetype kShortLine = 90;  // characters

// A caller's glossary takes precedence over the loaded one. `read` means that no load is pending,
// not that one succeeded.
struct State {
  std::string path;
  bool read = true;  // nothing to read until a file is named
  std::unique_ptr<Glossary> own;
  const Glossary* external = nullptr;
  bool inHints = true;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

// Destroys the glossary loaded before, so a pointer obtained earlier from glossary() must not be
// used after this call.
void useFile(const std::string& path) {
  State& s = state();
  s.path = path;
  s.read = path.empty();
  s.own.reset();
  s.external = nullptr;
}

void useGlossary(const Glossary* glossary) {
  // Has to come first, because useFile clears `external` as well.
  useFile({});
  state().external = glossary;
}

const Glossary* glossary() {
  State& s = state();
  if (s.external) return s.external;
  if (!s.read) {
    // Set before the attempt, so a file that fails to load is not tried again until useFile names
    // one anew.
    s.read = true;
    // A glossary that cannot be read costs only the Russian words: the
    // English search and display stay as they are.
    auto g = std::make_unique<Glossary>();
    if (textfile::exists(s.path) && g->load(s.path) && !g->empty()) s.own = std::move(g);
  }
  return s.own.get();
}

bool available() {
  const State& s = state();
  if (s.external || s.own) return true;
  // True here is only a chance: once a load has failed, `read` is set and the answer becomes
  // false.
  return !s.read && textfile::exists(s.path);
}

void setInHints(bool on) { state().inHints = on; }
bool inHints() { return state().inHints; }

QString richRendering(std::string_view text) {
  const Glossary* g = glossary();
  if (!g) return {};
  const std::vector<GlossPiece> pieces = g->renderPieces(plainRubricText(text));
  std::string plain;
  for (const GlossPiece& p : pieces) plain += p.text;
  // A blank rendering, or one equal to the source text, would only repeat the line above it in a
  // tooltip.
  if (plain.find_first_not_of(' ') == std::string::npos || plain == plainRubricText(text)) return {};
  QString out;
  for (const GlossPiece& p : pieces) {
    // Escaped piece by piece, before the span is added, so that the markup itself stays intact.
    const QString t = toQString(p.text).toHtmlEscaped();
    out += p.uncertain ? QStringLiteral("<span style=\"color:#8c8c8c\">%1</span>").arg(t) : t;
  }
  return out;
}

QString glossedCellHint(DrawGrid& grid, int col, int row, std::string_view text) {
  const QString cut = rubricCellHint(grid, col, row, text);
  if (!inHints() || text.find_first_not_of(' ') == std::string_view::npos) return cut;
  const QString russian = richRendering(text);
  if (russian.isEmpty()) return cut;
  // Two lines as long as they are short; a long text wraps.
  const QString english = toQString(plainRubricText(text));
  // The rendering is measured with its tags and escapes, so it is allowed 360 characters against
  // 90 for the English.
  const bool shortLines = english.size() <= kShortLine && russian.size() <= 4 * kShortLine;
  // All three values go in with one arg call, so a percent sign and digit inside a text are not
  // taken for a placeholder.
  return QStringLiteral("<p%3>%1<br>%2</p>")
      .arg(english.toHtmlEscaped(), russian,
           shortLines ? QStringLiteral(" style=\"white-space:nowrap\"") : QString());
}

void drawRendering(Canvas& canvas, const Rect& cell, std::string_view text, const Color& lighter) {
  const Glossary* g = glossary();
  if (!g) return;
  const Color saved = canvas.font.color;
  int x = cell.left + 3;
  // No more of a text than a cell can show is rendered.
  for (const GlossPiece& p : g->renderPieces(text.substr(0, kCellTextLimit))) {
    if (x >= cell.right) break;
    canvas.font.color = p.uncertain ? lighter : saved;
    canvas.textRect(cell, x, cell.top, p.text);
    x += canvas.textWidth(p.text);
  }
  // The canvas is shared with the rest of the cell drawing, so its colour must be put back, also
  // after an early break.
  canvas.font.color = saved;
}

}  // namespace glossing
