#!/bin/sh
# The bundled glossary against the bundled repertory: no damaged line, at
# least 99 % of the word occurrences of the symptom texts covered, every
# word that occurs 3 times or more, and "жажда" finds every symptom that
# "thirst" finds.
# usage: glossary_coverage.sh TARVO_CLI SOURCE_DIR
cli=$1
src=$2
glossary=$src/data/kent/glossary-ru.txt
if [ ! -f "$glossary" ]; then
  echo "$glossary is missing"
  exit 1
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
"$cli" compile "$src/data/kent/tree.txt" "$src/data/kent/1.txt" "$work/dat.dat" >/dev/null || exit 1
"$cli" glossary "$work/dat.dat" "$glossary" >"$work/coverage.txt" 2>"$work/errors.txt" || {
  cat "$work/errors.txt"
  exit 1
}
head -n 2 "$work/coverage.txt"
status=0
if [ -s "$work/errors.txt" ]; then
  cat "$work/errors.txt"
  status=1
fi
# "coverage: P% (COVERED of ALL word occurrences)"
awk 'NR == 1 { sub(/^\(/, "", $3); if ($3 * 100 < $5 * 99) { print "coverage below 99 %"; bad = 1 } }
     NR > 2 && $2 >= 3 { print "a word of 3 or more occurrences without a line: " $1 " (" $2 ")"; bad = 1 }
     END { exit bad }' "$work/coverage.txt" || status=1
# The glossary beside the database, as installed.
cp "$glossary" "$work/glossary-ru.txt"
"$cli" find "$work/dat.dat" thirst | sort >"$work/thirst.txt" || status=1
"$cli" find "$work/dat.dat" жажда | sort >"$work/russian.txt" || status=1
if [ ! -s "$work/thirst.txt" ] || [ -n "$(comm -23 "$work/thirst.txt" "$work/russian.txt")" ]; then
  echo "\"жажда\" does not find every symptom with \"thirst\""
  status=1
fi
exit $status
