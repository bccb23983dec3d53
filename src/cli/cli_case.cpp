#include "cli/cli.h"

namespace cli {
int table(const Args&) { return usage(); }
int cross(const Args&) { return usage(); }
int mkcase(const Args&) { return usage(); }
}  // namespace cli
