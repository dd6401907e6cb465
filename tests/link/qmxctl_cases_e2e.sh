#!/usr/bin/env bash
# qmxctl's small cases as one table: a command line, the exit status it must give and a text that
# must (or, after "!", must not) be on its standard output or error. The boards: alpha and beta
# answer, mute is stopped (SIGSTOP) so it never answers, and gone was killed (SIGKILL) so its
# socket file stays with nothing listening.
set -euo pipefail
BOARD=$1
QMXCTL=$2
# shellcheck source=../shell/virtual_boards.sh
source "$(dirname "$0")/../shell/virtual_boards.sh"

start_board 0483-5750-0200-alpha.sock "$dir/alpha.txt" --name alpha --arrangement 2
start_board 0483-5750-0200-beta.sock "$dir/beta.txt" --name beta --arrangement 2
start_board 0483-5750-0200-mute.sock "$dir/mute.txt" --name mute --arrangement 2
mute=${pids[-1]}
kill -STOP "$mute"
# A stopped board ignores the cleanup's SIGTERM until it goes on.
trap 'kill -CONT "$mute" 2>/dev/null || true; cleanup' EXIT
start_board 0483-5750-0200-gone.sock "$dir/gone.txt" --name gone --arrangement 2
kill -KILL "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
[ -S "$dir/0483-5750-0200-gone.sock" ] || fail "the killed board took its socket file along"

pat=$dir/p.kovi
out=$dir/out.kovi
"$QMXCTL" draw --chip 4048 - "$pat" point 0 0 --value 9
# A pipe whose reader has gone: writing to it fails with EPIPE (or SIGPIPE).
exec 7> >(true)
wait $! 2>/dev/null || true

# status|stream|text|command (after qmxctl; expanded when run)
cases=$(
  cat <<'EOF'
1|err|qmxctl: the board did not answer the connect probe within 300 ms|identify --board mute --timeout 300
0|out|stale socket files (left by a killed board; nothing listens): 1|doctor --timeout 300
0|out|virtual boards: 3|doctor --timeout 300
0|out|!gone.sock:|doctor --timeout 300
2|err|qmxctl: --frame may be given only once|upload --board alpha --frame 3 --frame 4 "$pat"
2|err|qmxctl: --board may be given only once|send --board alpha --board beta "06 00"
2|err|qmxctl: --file may be given only once|identify --board alpha --file "$pat" --file "$pat"
2|err|qmxctl: --timeout may be given only once|doctor --timeout 1 --timeout 2
2|err|qmxctl: --frame may be given only once|encode-frame --chip 4048 "$pat" --frame 3 --frame 4
2|err|qmxctl: --value may be given only once|draw --chip 4048 - "$out" point 0 0 --value 1 --value 2
2|err|qmxctl: --frames may be given only once|generate fade --chip 4048 - "$out" --frames 2 --frames 3
2|err|qmxctl: --frame may be given only once|frames insert --chip 4048 - "$out" --frame 1 --frame 2
2|err|qmxctl: --out may be given only once|export-c --chip 4048 "$pat" --out "$dir/a.h" --out "$dir/b.h"
0|out|frame 0|play --board alpha="$pat" --board beta="$pat" --interval 1 --loop-end 1 --count 1
2|err|qmxctl: --all and --board alpha cannot be used together|play --all --board alpha "$pat" --interval 1 --loop-end 1
0|err|frames 0..1|generate fade --chip 4048 - "$out" --frames 2 >&-
0|err|frames 0..1|generate fade --chip 4048 - "$out" --frames 2 >/dev/full
0|err|frames 0..1|generate fade --chip 4048 - "$out" --frames 2 >&7
0|out|frames 0..1|generate fade --chip 4048 - "$out" --frames 2
EOF
)

failures=0
last=
while IFS='|' read -r want stream text command; do
  # Rows that follow each other with the same command share one run of it.
  if [ "$command" != "$last" ]; then
    status=0
    eval "timeout 20 \"\$QMXCTL\" $command" >"$dir/out" 2>"$dir/err" || status=$?
    last=$command
  fi
  found=0
  if [ "${text:0:1}" = "!" ]; then
    grep -qF -- "${text:1}" "$dir/$stream" || found=1
  else
    grep -qF -- "$text" "$dir/$stream" && found=1
  fi
  if [ "$status" != "$want" ] || [ "$found" != 1 ]; then
    echo "FAIL: qmxctl $command: exit $status (want $want); $stream wants $text:"
    sed 's/^/  out: /' "$dir/out"
    sed 's/^/  err: /' "$dir/err"
    failures=$((failures + 1))
  fi
done <<<"$cases"
[ "$failures" = 0 ] || exit 1
echo PASS
