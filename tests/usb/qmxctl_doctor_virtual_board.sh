#!/usr/bin/env bash
# qmxctl doctor against the virtual board program: without a board it reports none and exits 1;
# with a board it lists the board, probes it and names its chip from the answer, and exits 0.
set -euo pipefail
BOARD=$1
QMXCTL=$2
# shellcheck source=../shell/virtual_boards.sh
source "$(dirname "$0")/../shell/virtual_boards.sh"

status=0
timeout 20 "$QMXCTL" doctor --timeout 2000 >"$dir/none" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "doctor without a board: exit $status"
grep -qx "virtual boards: 0" "$dir/none" || fail "no board: $(cat "$dir/none")"
grep -qx "result: no board answered" "$dir/none" || fail "no board: $(cat "$dir/none")"

start_board 0483-5750-0200-bench@SN-V.sock "$dir/record.txt" --name bench --serial SN-V --arrangement 5
path=virtual:$dir/0483-5750-0200-bench@SN-V.sock
timeout 20 "$QMXCTL" doctor --timeout 2000 >"$dir/out" 2>/dev/null || fail "doctor exit $?: $(cat "$dir/out")"
grep -qx "boards folder: $dir (trusted)" "$dir/out" || fail "folder: $(cat "$dir/out")"
grep -qx "virtual boards: 1" "$dir/out" || fail "count: $(cat "$dir/out")"
grep -qx "  $path serial=SN-V name=bench" "$dir/out" || fail "board: $(cat "$dir/out")"
grep -qx "  $path: answered: arrangement code 5, chip 4021" "$dir/out" || fail "probe: $(cat "$dir/out")"
grep -qx "result: 1 board(s) answered" "$dir/out" || fail "result: $(cat "$dir/out")"
echo "PASS"
