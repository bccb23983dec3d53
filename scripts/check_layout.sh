#!/bin/bash
# Checks which directories include which: the core (src/text, src/model,
# src/analysis, src/records) includes neither Qt nor platform nor ui, model does not
# include analysis, platform does not include ui, and src/cli includes only
# the core. Prints every offending include; exits 1 when there is one.
cd "$(dirname "$0")/.." || exit 2
status=0
report() {  # rule, then grep -n output lines
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    echo "$1: $hit"
    status=1
  done <<< "$2"
}
# An include line, then the path it names (a "../" in front counts as well).
inc='^\s*#\s*include\s*[<"](\.\./)*'
qt='(Q[A-Za-z]|qt[a-z]*/|Qt[A-Za-z]*/)'
core="src/text src/model src/analysis src/records"
report "core includes Qt" "$(grep -rnE "$inc$qt" $core 2>/dev/null)"
report "core includes platform or ui" "$(grep -rnE "$inc"'(platform|ui|app|cli)/' $core 2>/dev/null)"
report "model includes analysis" "$(grep -rnE "$inc"'(analysis|records)/' src/model 2>/dev/null)"
report "analysis includes records" "$(grep -rnE "$inc"'records/' src/analysis src/text 2>/dev/null)"
report "platform includes ui" "$(grep -rnE "$inc"'(ui|app)/' src/platform 2>/dev/null)"
# The command-line tool is the core and its own files: a header of the
# project is named from src ("model/repertory.h", "cli/cli.h") without
# climbing out with "..", and of the system headers none is Qt's.
report "cli includes outside the core" "$(
  grep -rnE '^\s*#\s*include\s*"' src/cli 2>/dev/null |
    grep -vE '^[^:]+:[0-9]+:\s*#\s*include\s*"(text|model|analysis|records|cli)/[^"]+"'
  grep -rnE '^\s*#\s*include\s*[<"][^>"]*\.\./' src/cli 2>/dev/null
  grep -rnE "$inc$qt" src/cli 2>/dev/null
  grep -rnE '^\s*#\s*include\s*<(\.\./)*(platform|ui|app)/' src/cli 2>/dev/null
)"
[ $status = 0 ] && echo "layout: every include keeps to its layer"
exit $status
