#!/bin/sh
# Starts Tarvo in the user's data folder: the program finds its repertory and
# help beside itself and keeps whatever it writes in that folder.
set -e
case "${XDG_DATA_HOME:-}" in
  /*) data="$XDG_DATA_HOME/tarvo" ;;
  *) data="$HOME/.local/share/tarvo" ;;
esac
mkdir -p "$data"
here=$(dirname "$(readlink -f "$0")")
program="$here/../lib/tarvo/tarvo"
# A case file named relative to where the launcher was started.
if [ $# -ge 1 ]; then
  first=1
  for arg in "$@"; do
    if [ $first -eq 1 ]; then set --; first=0; fi
    case "$arg" in
      /* | -*) set -- "$@" "$arg" ;;
      *) set -- "$@" "$PWD/$arg" ;;
    esac
  done
fi
cd "$data"
exec "$program" "$@"
