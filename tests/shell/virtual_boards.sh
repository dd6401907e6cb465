# Sourced by the shell tests that run several virtual boards: a private boards folder ($dir, also
# QMX40XX_BOARD_DIR), fail, report (a record line of the given bytes) and start_board, which
# starts a headless board recording what it receives and waits for its socket file. Every process added to pids is ended on exit; $BOARD is
# the virtual board program.
dir=$(mktemp -d)
export QMX40XX_BOARD_DIR=$dir
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

report() {  # bytes... -> the 65-byte report line as the record writes it
  local bytes=("00" "$@")
  while [ ${#bytes[@]} -lt 65 ]; do bytes+=("00"); done
  echo "${bytes[*]}"
}

start_board() {  # socket-file record-file options...
  local socket=$1 record=$2
  shift 2
  "$BOARD" --headless --record "$record" "$@" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -S "$dir/$socket" ] && return 0
    sleep 0.05
  done
  fail "virtual board $socket did not start"
}
