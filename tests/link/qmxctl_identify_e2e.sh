#!/usr/bin/env bash
# qmxctl identify against a virtual board, its record the judge: ALL ON and ALL OFF three times,
# each at least 250 ms after the one before, then either nothing (the board is left dark, and
# stderr says so) or the data commands of the frame --file and --frame name. A file that fails
# its check is refused before the first blink.
set -euo pipefail
BOARD=$1
QMXCTL=$2
# shellcheck source=../shell/virtual_boards.sh
source "$(dirname "$0")/../shell/virtual_boards.sh"
record=$dir/record.txt
# The record without connect probes, "TIME REPORT" per line, once it holds `want` such lines.
sent() {  # want
  for _ in $(seq 40); do
    [ "$(grep -vc '^[0-9]* 00 01 01 ' "$record")" -ge "$1" ] && break
    sleep 0.05
  done
  grep -v '^[0-9]* 00 01 01 ' "$record"
}
blinks=$(for _ in 1 2 3; do report 06 00; report 07 00; done)

start_board 0483-5750-0200-id.sock "$record" --name id --arrangement 2

# 1. Without --file: six reports, ALL ON then ALL OFF, far enough apart to be seen; left dark.
timeout 20 "$QMXCTL" identify --board id >"$dir/out" 2>"$dir/err" || fail "identify exit $?: $(cat "$dir/err")"
[ "$(sent 6 | cut -d' ' -f2-)" = "$blinks" ] || fail "blinks:"$'\n'"$(cat "$record")"
sent 6 | awk '{ t = $1; if (NR > 1 && t - last < 250000) bad = 1; last = t } END { exit bad }' ||
  fail "blinks closer than 250 ms:"$'\n'"$(cut -c1-30 "$record")"
grep -q "left dark (all LEDs off)" "$dir/err" || fail "no word that the board is left dark: $(cat "$dir/err")"

# 2. With --file and --frame: the blinks, then that frame of the chip the board reports (4048).
pattern=$dir/p.kovi
"$QMXCTL" draw --chip 4048 - "$pattern" --frame 3 rect 1 1 6 9 --value 0x5a
: >"$record"
timeout 20 "$QMXCTL" identify --board id --file "$pattern" --frame 3 2>"$dir/err" ||
  fail "identify --file exit $?: $(cat "$dir/err")"
frame=$("$QMXCTL" encode-frame --chip 4048 "$pattern" --frame 3 | tr a-f A-F |
  while read -r -a bytes; do report "${bytes[@]}"; done)
want=$(printf '%s\n%s\n' "$blinks" "$frame" | wc -l)
[ "$(sent "$want" | cut -d' ' -f2-)" = "$(printf '%s\n%s' "$blinks" "$frame")" ] ||
  fail "blinks and frame 3:"$'\n'"$(cut -c1-60 "$record")"

# 3. Refusals: a file of another chip (exit 1) blinks nothing; --frame without --file is a usage error.
"$QMXCTL" draw --chip 4021 - "$dir/other.kovi" point 0 0 --value 1
: >"$record"
status=0
timeout 20 "$QMXCTL" identify --board id --file "$dir/other.kovi" >/dev/null 2>"$dir/err" || status=$?
[ "$status" = 1 ] || fail "a 4021 file for a 4048 board: exit $status"
grep -q "chip type does not match" "$dir/err" || fail "no file message: $(cat "$dir/err")"
status=0
timeout 20 "$QMXCTL" identify --board id --frame 2 >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "--frame without --file: exit $status"
sleep 0.3
[ -z "$(grep -v '^[0-9]* 00 01 01 ' "$record")" ] || fail "a refused identify sent:"$'\n'"$(cat "$record")"
echo PASS
