#!/usr/bin/env bash
# qmxctl send, upload and play against the virtual board: its record holds exactly the reports sent;
# refusals print the link's own texts and give exit status 1.
set -euo pipefail
BOARD=$1
QMXCTL=$2
dir=$(mktemp -d)
export QMX40XX_BOARD_DIR=$dir
pid=
cleanup() {
  if [ -n "$pid" ]; then stop_board; fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

start_board() {  # options...
  "$BOARD" --headless --name e2e --record "$dir/record.txt" "$@" >/dev/null 2>&1 &
  pid=$!
  wait_for_socket
}
wait_for_socket() {
  for _ in $(seq 100); do
    [ -S "$dir/0483-5750-0200-e2e.sock" ] && return 0
    sleep 0.05
  done
  fail "virtual board did not start"
}
# SIGTERM, and SIGKILL when the board has not ended within 10 s (a sanitizer's exit check that
# hangs must not hang the test).
stop_board() {
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "note: the board did not end within 10 s of SIGTERM; killed" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  pid=
}

# The record's reports once it holds the lines expected: qmxctl may exit before the board has taken
# the last report it wrote (up to 2 s).
recorded() {  # expected-text -> the record without time stamps
  local want
  want=$(printf '%s\n' "$1" | wc -l)
  for _ in $(seq 40); do
    [ -f "$dir/record.txt" ] && [ "$(wc -l <"$dir/record.txt")" -ge "$want" ] && break
    sleep 0.05
  done
  cut -d' ' -f2- "$dir/record.txt"
}

report() {  # bytes... -> the 65-byte report line as the record writes it
  local bytes=("00" "$@")
  while [ ${#bytes[@]} -lt 65 ]; do bytes+=("00"); done
  echo "${bytes[*]}"
}

# 1. Connected board: probe, then each text in order.
start_board --arrangement 3
timeout 20 "$QMXCTL" send "06 00" "05 ff" "0c 02 00 02" >"$dir/out" 2>"$dir/err" || fail "send exit $?: $(cat "$dir/err")"
expected=$(report 01 01; report 06 00; report 05 FF; report 0C 02 00 02)
actual=$(recorded "$expected")
[ "$actual" = "$expected" ] || fail "record differs:"$'\n'"$actual"
grep -q "Device is ready to read." "$dir/err" || fail "no ready line"
stop_board

# 2. A board whose chip never answers: every text is refused, nothing but probes is sent.
rm -f "$dir/record.txt"
start_board --no-answer
if timeout 20 "$QMXCTL" send --timeout 300 "06 00" >"$dir/out" 2>"$dir/err"; then fail "refusal exited 0"; fi
grep -q ") I2C does not connected.$" "$dir/err" || fail "no I2C refusal: $(cat "$dir/err")"
if cut -d' ' -f2- "$dir/record.txt" | grep -v "^00 01 01 " ; then fail "non-probe report sent"; fi
stop_board

# 3. upload and play: the board receives the data commands of the chosen frames, in order.
pattern=$dir/pattern.kovi
{
  printf '/* Version# v1.00 */\r\n/* Chip QMX 4048 */\r\n'
  # Chip 4048: 96 values per frame; frame 0 all 0x01, frame 1 all 0x02, frame 2 all 0x03.
  for v in 01 02 03; do for _ in $(seq 96); do printf '0x%s, ' "$v"; done; printf '\r\n'; done
} >"$pattern"
frame_reports() {  # frame -> its data command reports as the record holds them
  "$QMXCTL" encode-frame --chip 4048 "$pattern" --frame "$1" | while read -r text; do
    "$QMXCTL" report "$text" | sed 's/ $//'
  done
}
rm -f "$dir/record.txt"
start_board --arrangement 2
timeout 20 "$QMXCTL" upload --chip 4048 "$pattern" --frame 2 >"$dir/out" 2>"$dir/err" || fail "upload exit $?: $(cat "$dir/err")"
expected=$(report 01 01; frame_reports 2)
actual=$(recorded "$expected")
[ "$actual" = "$expected" ] || fail "upload record differs:"$'\n'"$actual"
rm -f "$dir/record.txt"
stop_board
start_board --arrangement 2
timeout 20 "$QMXCTL" play --chip 4048 "$pattern" --interval 1 --loop-end 2 --count 3 >"$dir/out" 2>"$dir/err" || fail "play exit $?: $(cat "$dir/err")"
[ "$(cat "$dir/out" | tr '\n' ' ')" = "frame 0 frame 1 frame 0 frame 1 " ] || fail "play frames: $(cat "$dir/out")"
expected=$(report 01 01; frame_reports 0; frame_reports 1; frame_reports 0; frame_reports 1)
actual=$(recorded "$expected")
[ "$actual" = "$expected" ] || fail "play record differs:"$'\n'"$actual"
# Loop end 0 plays frame 0 on every tick, as the PWM page does.
timeout 20 "$QMXCTL" play --chip 4048 "$pattern" --interval 1 --loop-end 0 --count 3 >"$dir/out" 2>"$dir/err" || fail "play exit $?: $(cat "$dir/err")"
[ "$(cat "$dir/out" | tr '\n' ' ')" = "frame 0 frame 0 frame 0 frame 0 " ] || fail "play --loop-end 0 frames: $(cat "$dir/out")"
stop_board

# 4. list shows a running board, and not the socket file a killed board leaves behind.
start_board
timeout 20 "$QMXCTL" list | grep -q "^virtual:$dir/0483-5750-0200-e2e.sock 0483:5750 0200 serial=e2e name=e2e$" || fail "running board not listed"
kill -KILL "$pid"; wait "$pid" 2>/dev/null || true; pid=
[ -S "$dir/0483-5750-0200-e2e.sock" ] || fail "kill -9 removed the socket file"
if timeout 20 "$QMXCTL" list >"$dir/out" 2>"$dir/err"; then fail "stale socket listed: $(cat "$dir/out")"; fi
rm -f "$dir/0483-5750-0200-e2e.sock"

# A board of another release is no board for list (the other sub-commands do not open it either);
# --all still shows it.
"$BOARD" --headless --name other --release 0201 >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do [ -S "$dir/0483-5750-0201-other.sock" ] && break; sleep 0.05; done
[ -S "$dir/0483-5750-0201-other.sock" ] || fail "board of release 0201 did not start"
if timeout 20 "$QMXCTL" list >"$dir/out" 2>"$dir/err"; then fail "release 0201 listed: $(cat "$dir/out")"; fi
timeout 20 "$QMXCTL" list --all | grep -q " 0483:5750 0201 serial=other name=other$" || fail "list --all misses release 0201"
stop_board

# 5. No board at all.
if timeout 20 "$QMXCTL" send "06 00" >"$dir/out" 2>"$dir/err"; then fail "no board exited 0"; fi
grep -q ") No device found.$" "$dir/err" || fail "no search line"
grep -q ") No device found or device have been closed.$" "$dir/err" || fail "no refusal line"
echo PASS
