#!/usr/bin/env bash
# Two copies of the tool drive two virtual boards at once, each holding its own: the second copy
# takes the board the first does not hold, a copy aimed at a held board is refused with a message
# that names the board and the holder, and qmxctl uses a held board only with --force. The
# boards' records are the judge of who wrote to which board.
set -euo pipefail
BOARD=$1
TOOL=$2
QMXCTL=$3
# shellcheck source=../shell/virtual_boards.sh
source "$(dirname "$0")/../shell/virtual_boards.sh"
# Waits up to 15 s until the file holds a line matching the pattern.
wait_for() {  # file pattern
  for _ in $(seq 300); do
    [ -f "$1" ] && grep -q -- "$2" "$1" && return 0
    sleep 0.05
  done
  return 1
}
lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
all_on='^[0-9]* 00 06 '

left=$dir/left.txt
right=$dir/right.txt
start_board 0483-5750-0200-left.sock "$left" --name left --arrangement 2
start_board 0483-5750-0200-right@SN-R.sock "$right" --name right --serial SN-R --arrangement 5

# 1. Two copies without --board: the first takes left, the second the board nobody holds.
"$TOOL" >"$dir/tool1.log" 2>&1 &
tool1=$!
pids+=($tool1)
wait_for "$left" "$all_on" || fail "the first copy did not connect to left: $(cat "$dir/tool1.log")"
"$TOOL" >"$dir/tool2.log" 2>&1 &
tool2=$!
pids+=($tool2)
wait_for "$right" "$all_on" || fail "the second copy did not connect to right: $(cat "$dir/tool2.log")"
left_lines=$(lines "$left")
sleep 0.5
[ "$(lines "$left")" = "$left_lines" ] || fail "left was written while the second copy connected"

# 2. A copy aimed at a held board is refused, naming the board and the copy that holds it. (Its
# message box waits for a click, so it is ended once it has said so.)
"$TOOL" --board left >"$dir/tool3.log" 2>&1 &
tool3=$!
pids+=($tool3)
wait_for "$dir/tool3.log" "The board left is in use by qmx40xx (process $tool1)." ||
  fail "no refusal: $(cat "$dir/tool3.log")"
grep -q "Kovi QMX40XX is already running" "$dir/tool3.log" || fail "refusal text: $(cat "$dir/tool3.log")"
kill "$tool3" 2>/dev/null || true
[ "$(lines "$left")" = "$left_lines" ] || fail "the refused copy wrote to left"

# 3. qmxctl: a held board is refused with status 1 unless --force.
right_lines=$(lines "$right")
status=0
timeout 20 "$QMXCTL" send --board SN-R "05 ff" 2>"$dir/err" || status=$?
[ "$status" = 1 ] || fail "qmxctl on a held board: exit $status: $(cat "$dir/err")"
grep -q "The board right is in use by qmx40xx (process $tool2). Use --force" "$dir/err" ||
  fail "qmxctl refusal text: $(cat "$dir/err")"
[ "$(lines "$right")" = "$right_lines" ] || fail "qmxctl wrote to a held board without --force"
# The lock belongs to the board, not to the spelling of its folder.
for spelled in "$dir/." "$(dirname "$dir")//$(basename "$dir")" "$dir/../$(basename "$dir")"; do
  status=0
  QMX40XX_BOARD_DIR=$spelled timeout 20 "$QMXCTL" send --board SN-R "05 ff" 2>"$dir/err" || status=$?
  [ "$status" = 1 ] || fail "qmxctl through $spelled: exit $status: $(cat "$dir/err")"
done
[ "$(lines "$right")" = "$right_lines" ] || fail "qmxctl wrote to a held board through another spelling"
timeout 20 "$QMXCTL" send --board SN-R --force "05 ff" 2>"$dir/err" || fail "--force: $(cat "$dir/err")"
wait_for "$right" '^[0-9]* 00 05 FF ' || fail "--force did not reach right"

# 4. A copy that ended (killed, its lock file left behind) holds nothing any more.
kill -KILL "$tool2"
wait "$tool2" 2>/dev/null || true
timeout 20 "$QMXCTL" send --board right "05 80" 2>"$dir/err" || fail "after the copy ended: $(cat "$dir/err")"
wait_for "$right" '^[0-9]* 00 05 80 ' || fail "qmxctl did not reach right after the copy ended"
echo PASS
