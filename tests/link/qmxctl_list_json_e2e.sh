#!/usr/bin/env bash
# qmxctl list with a board another process holds: the text line says held-by=NAME(PID), --json
# gives the holder as {name, pid}, --probe names the chip of the free board only (a held board is
# not probed). The boards folder's name holds a quote, a backslash, a tab, a control character and
# a byte that is not UTF-8: the JSON escapes them and stays valid UTF-8.
set -euo pipefail
BOARD=$1
QMXCTL=$2
# shellcheck source=../shell/virtual_boards.sh
source "$(dirname "$0")/../shell/virtual_boards.sh"
base=$dir
name=$'q"\\\t\x01\xff'
dir=$base/$name
mkdir -m 700 "$dir"
export QMX40XX_BOARD_DIR=$dir
trap 'cleanup; rm -rf "$base"' EXIT

start_board 0483-5750-0200-left.sock "$dir/left.txt" --name left --arrangement 2
start_board 0483-5750-0200-right@SN-R.sock "$dir/right.txt" --name right --serial SN-R --arrangement 5
pattern=$base/p.kovi
"$QMXCTL" draw --chip 4021 - "$pattern" point 0 0 --value 1

# The folder as JSON text: each escape, and U+FFFD (EF BF BD) for the byte 0xff.
json_dir=$base/$(printf 'q\\"\\\\\\t\\u0001\xef\xbf\xbd')
left='"path": "virtual:'$json_dir'/0483-5750-0200-left.sock", "vid": "0483", "pid": "5750", "release": "0200", "serial": "left", "name": "left"'
right='"path": "virtual:'$json_dir'/0483-5750-0200-right@SN-R.sock", "vid": "0483", "pid": "5750", "release": "0200", "serial": "SN-R", "name": "right"'

expect_output() {  # what expected qmxctl-arguments...
  local what=$1 expected=$2 actual
  shift 2
  actual=$(timeout 20 "$QMXCTL" "$@" 2>"$base/err") || fail "$what: exit $?: $(cat "$base/err")"
  [ "$actual" = "$expected" ] || fail "$what:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}

expect_output "list --json, nothing held" \
  "$(printf '[\n  {%s, "holder": null},\n  {%s, "holder": null}\n]' "$left" "$right")" list --json

# A playback holds right until it is ended.
"$QMXCTL" play --board right --chip 4021 "$pattern" --interval 63 --loop-end 1 --count 100000 \
  >/dev/null 2>&1 &
holder=$!
pids+=("$holder")
for _ in $(seq 200); do
  "$QMXCTL" list 2>/dev/null | grep -q "held-by=" && break
  sleep 0.05
done

expect_output "list, right held" \
  "$(printf '%s\n%s' "virtual:$dir/0483-5750-0200-left.sock 0483:5750 0200 serial=left name=left" \
    "virtual:$dir/0483-5750-0200-right@SN-R.sock 0483:5750 0200 serial=SN-R held-by=qmxctl($holder) name=right")" \
  list
expect_output "list --json, right held" \
  "$(printf '[\n  {%s, "holder": null},\n  {%s, "holder": {"name": "qmxctl", "pid": %s}}\n]' \
    "$left" "$right" "$holder")" list --json
expect_output "list --json --probe" \
  "$(printf '[\n  {%s, "chip": "4048", "holder": null},\n  {%s, "chip": null, "holder": {"name": "qmxctl", "pid": %s}}\n]' \
    "$left" "$right" "$holder")" list --json --probe --timeout 3000
expect_output "list --probe" \
  "$(printf '%s\n%s' "virtual:$dir/0483-5750-0200-left.sock 0483:5750 0200 serial=left chip=4048 name=left" \
    "virtual:$dir/0483-5750-0200-right@SN-R.sock 0483:5750 0200 serial=SN-R held-by=qmxctl($holder) name=right")" \
  list --probe --timeout 3000

kill "$holder"
wait "$holder" 2>/dev/null || true
expect_output "list --json, let go" \
  "$(printf '[\n  {%s, "holder": null},\n  {%s, "holder": null}\n]' "$left" "$right")" list --json
# With both free, each board is probed for its own chip.
expect_output "list --probe, both free" \
  "$(printf '%s\n%s' "virtual:$dir/0483-5750-0200-left.sock 0483:5750 0200 serial=left chip=4048 name=left" \
    "virtual:$dir/0483-5750-0200-right@SN-R.sock 0483:5750 0200 serial=SN-R chip=4021 name=right")" \
  list --probe --timeout 3000
echo PASS
