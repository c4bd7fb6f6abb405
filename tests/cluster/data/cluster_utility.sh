#!/bin/sh
# Plays the cluster utility programs (ox_vcs_util, name2ip, isvmactive) for
# the tests: installed under each of those names in the instance's home.
#
# Records every call as one line in calls.log beside it: the program's name,
# then each argument in brackets, so an argument with blanks, quotes or ";"
# shows as one. Answers from the scripted files in script/ beside it, chosen
# by the program and, for ox_vcs_util, its first argument:
#   <key>.out     printed on standard output
#   <key>.err     printed on standard error
#   <key>.status  the exit status (0 when absent)
# The key is "name2ip", "isvmactive" or "ox_vcs_util-<verb>".
here=$(dirname "$0")
program=$(basename "$0")
{
  printf '%s' "$program"
  for argument in "$@"; do printf ' [%s]' "$argument"; done
  printf '\n'
} >> "$here/calls.log"

key=$program
if [ "$program" = ox_vcs_util ]; then
  case "$1" in
    listSGandIP|get_active_node|add|delete) key="$program-$1" ;;
    *) echo "unknown verb" >&2; exit 2 ;;
  esac
fi
script="$here/script/$key"
[ -f "$script.out" ] && cat "$script.out"
[ -f "$script.err" ] && cat "$script.err" >&2
status=0
[ -f "$script.status" ] && status=$(cat "$script.status")
exit "$status"
