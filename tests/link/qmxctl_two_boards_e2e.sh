#!/usr/bin/env bash
# Two virtual boards of different arrangements: qmxctl lists both with their serial numbers and
# names, reaches each by serial, name and path (each board's record holds only what was sent to
# it), and without --board refuses with status 2 and a list of the boards instead of guessing.
set -euo pipefail
BOARD=$1
QMXCTL=$2
# shellcheck source=../shell/virtual_boards.sh
source "$(dirname "$0")/../shell/virtual_boards.sh"
# The record's reports once it holds as many lines as expected (up to 2 s), without time stamps.
recorded() {  # record-file expected-text
  local want
  want=$(printf '%s\n' "$2" | wc -l)
  for _ in $(seq 40); do
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$want" ] && break
    sleep 0.05
  done
  [ -f "$1" ] && cut -d' ' -f2- "$1"
}
lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

left=$dir/left.txt
right=$dir/right.txt
# A board without --serial keeps the plain file name; one with a serial of its own carries it.
start_board 0483-5750-0200-left.sock "$left" --name left --arrangement 2
start_board 0483-5750-0200-right@SN-R.sock "$right" --name right --serial SN-R --arrangement 5
left_path=virtual:$dir/0483-5750-0200-left.sock

# 1. list: both boards with what names them.
timeout 20 "$QMXCTL" list >"$dir/out" || fail "list exit $?"
grep -qx "$left_path 0483:5750 0200 serial=left name=left" "$dir/out" || fail "left not listed: $(cat "$dir/out")"
grep -qx "virtual:$dir/0483-5750-0200-right@SN-R.sock 0483:5750 0200 serial=SN-R name=right" "$dir/out" ||
  fail "right not listed: $(cat "$dir/out")"

# 2. Without --board (send, and upload of a valid pattern): status 2, both boards named, nothing
# sent to either.
pattern=$dir/pattern.kovi
{
  printf '/* Version# v1.00 */\r\n/* Chip QMX 4048 */\r\n'
  for _ in $(seq 96); do printf '0x01, '; done
  printf '\r\n'
} >"$pattern"
refused_without_choice() {  # qmxctl arguments...
  local status=0
  timeout 20 "$QMXCTL" "$@" >"$dir/out" 2>"$dir/err" || status=$?
  [ "$status" = 2 ] || fail "$1 without --board: exit $status: $(cat "$dir/err")"
  grep -q "more than one board is present" "$dir/err" || fail "no ambiguity message: $(cat "$dir/err")"
  grep -q "serial=left name=left" "$dir/err" && grep -q "serial=SN-R name=right" "$dir/err" ||
    fail "boards not listed: $(cat "$dir/err")"
}
refused_without_choice send "06 00"
refused_without_choice upload --chip 4048 "$pattern"
[ "$(lines "$left")" = 0 ] && [ "$(lines "$right")" = 0 ] || fail "a board was written without --board"

# 3. Each board by serial, by name and by path: only the chosen one receives.
timeout 20 "$QMXCTL" send --board SN-R "06 00" 2>"$dir/err" || fail "send --board SN-R: $(cat "$dir/err")"
expected=$(report 01 01; report 06 00)
[ "$(recorded "$right" "$expected")" = "$expected" ] || fail "right by serial:"$'\n'"$(cat "$right")"
timeout 20 "$QMXCTL" send --board right "05 ff" 2>"$dir/err" || fail "send --board right: $(cat "$dir/err")"
expected=$(report 01 01; report 06 00; report 01 01; report 05 FF)
[ "$(recorded "$right" "$expected")" = "$expected" ] || fail "right by name:"$'\n'"$(cat "$right")"
[ "$(lines "$left")" = 0 ] || fail "left received what was sent to right"

timeout 20 "$QMXCTL" send --board left "0c 02 00 02" 2>"$dir/err" || fail "send --board left: $(cat "$dir/err")"
timeout 20 "$QMXCTL" send --board "$left_path" "06 00" 2>"$dir/err" || fail "send --board PATH: $(cat "$dir/err")"
expected=$(report 01 01; report 0C 02 00 02; report 01 01; report 06 00)
[ "$(recorded "$left" "$expected")" = "$expected" ] || fail "left by name and path:"$'\n'"$(cat "$left")"
[ "$(lines "$right")" = 4 ] || fail "right received what was sent to left"

# 4. A choice that names no board present: the link's own search line, status 1.
if timeout 20 "$QMXCTL" send --board nosuch "06 00" >"$dir/out" 2>"$dir/err"; then fail "unknown board exited 0"; fi
grep -q ") No device found.$" "$dir/err" || fail "no search line: $(cat "$dir/err")"

# 5. With one board left, no --board is needed, as before.
kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true
timeout 20 "$QMXCTL" send "05 ff" 2>"$dir/err" || fail "send with one board: $(cat "$dir/err")"
expected=$(report 01 01; report 0C 02 00 02; report 01 01; report 06 00; report 01 01; report 05 FF)
[ "$(recorded "$left" "$expected")" = "$expected" ] || fail "one board:"$'\n'"$(cat "$left")"
echo PASS
