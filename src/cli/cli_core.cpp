#include "cli/cli.h"

namespace cli {
int compile(const Args&) { return usage(); }
int info(const Args&) { return usage(); }
int views(const Args&) { return usage(); }
}  // namespace cli
