#!/usr/bin/env bash
# Runs qmxctl's offline sub-commands and checks their output and exit status.
# usage: qmxctl_offline_test.sh QMXCTL WORKDIR
set -u
qmxctl=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect STATUS EXPECTED_STDOUT -- ARGS...
expect() {
    local status=$1 expected=$2
    shift 3
    local out rc
    out=$(timeout 20 "$qmxctl" "$@" 2>"$work/stderr")
    rc=$?
    [ "$rc" = "$status" ] || fail "qmxctl $* exited $rc, expected $status ($(cat "$work/stderr"))"
    [ "$out" = "$expected" ] || fail "qmxctl $* printed:
$out
expected:
$expected"
}

zeros() {  # N blocks of "00 "
    local s="" i
    for ((i = 0; i < $1; i++)); do s+="00 "; done
    printf '%s' "$s"
}

expect 0 "0c 02 00 02
00 0C 02 00 02 $(zeros 60)" -- command 0x0c "02 00 02"
expect 0 "01 01
00 01 01 $(zeros 62)" -- command 1 ff
expect 0 "08 
00 08 $(zeros 63)" -- command 8
expect 0 "00 07 23 $(zeros 62)" -- report "07 123"
expect 0 "00 05 $(zeros 63)" -- report "05 9 07"
expect 0 "0c 02 00 02 02 00 01 02 02 00 02 02 00 01 02 02 00 02 02 00 01 02" -- \
    abm-start 2 0 2 2 0 1 2 2 0 2 2 0 1 2 2 0 2 2 0 1 2
expect 2 "" -- command
expect 2 "" -- command 256
expect 2 "" -- command zz
expect 2 "" -- abm-start 1 2 3
expect 2 "" -- abm-start 2 0 2 2 0 1 2 2 0 2 2 0 1 2 2 0 2 2 0 1 0x100
expect 2 "" -- encode-frame --chip 9999 "$work/none"
expect 2 "" -- encode-frame --chip 4021 "$work/none" --frame 400
expect 2 "" -- normalize --chip 4021 "$work/only-one"

# A loose hand-written 4021 file: frame 1 holds 0xff at position 128, 0x01 at position 0.
{
    printf '/* Version# v1.00 */  \n/* Chip QMX 4021 */\n'
    for ((i = 0; i < 144; i++)); do printf '0,'; done
    printf '\n1,'
    for ((i = 1; i < 128; i++)); do printf ' 0,'; done
    printf ' 0x1FF\n'
} >"$work/loose.kovi"
expect 0 "09 01 ff$(printf ' 00%.0s' $(seq 61))
09 02$(printf ' 00%.0s' $(seq 62))
09 ff$(printf ' 00%.0s' $(seq 4)) 01$(printf ' 00%.0s' $(seq 57))" -- \
    encode-frame --chip 4021 "$work/loose.kovi" --frame 1

expect 0 "" -- normalize --chip 4021 "$work/loose.kovi" "$work/normal.kovi"
head=$'/* Version# v1.00 */\r\n/* Chip QMX 4021 */\r\n/* 144 PWM data */ \r\n/* Frame# 000  */\r\n0x00, '
[ "$(head -c ${#head} "$work/normal.kovi")" = "$head" ] ||
    fail "normalize output does not start with the file head"
[ "$(stat -c %s "$work/normal.kovi")" = $((61 + 400 * 902)) ] || fail "normalized size"
grep -q '^0xFF, 0x00, ' "$work/normal.kovi" || fail "normalized value 0xFF missing"

# Check failures: exact message, exit 1, nothing written.
expect 1 "" -- normalize --chip 4027 "$work/loose.kovi" "$work/refused.kovi"
[ "$(cat "$work/stderr")" = "Configuration file chip type does not match, load data failure!" ] ||
    fail "chip type message: $(cat "$work/stderr")"
[ -e "$work/refused.kovi" ] && fail "refused normalize wrote a file"
: >"$work/empty.kovi"
expect 1 "" -- encode-frame --chip 4034 "$work/empty.kovi"
[ "$(cat "$work/stderr")" = "Configuration file does not match, load data failure!" ] ||
    fail "empty file message: $(cat "$work/stderr")"
expect 1 "" -- encode-frame --chip 4034 "$work/missing.kovi"
grep -q "Cannot open file" "$work/stderr" || fail "missing file message: $(cat "$work/stderr")"
expect 1 "" -- normalize --chip 4021 "$work/loose.kovi" "$work/no/such/dir.kovi"
grep -q "Cannot write file" "$work/stderr" || fail "write failure message: $(cat "$work/stderr")"

# Outputs that are not regular files are refused with nothing written; a link to a file is
# followed and stays a link.
mkfifo "$work/fifo"
ln -s "$work/nowhere.kovi" "$work/dangling.kovi"
for target in fifo dangling.kovi; do
    expect 1 "" -- normalize --chip 4021 "$work/loose.kovi" "$work/$target"
    grep -q "not a regular file\|does not exist" "$work/stderr" ||
        fail "refusal message for $target: $(cat "$work/stderr")"
    expect 1 "" -- export-c --chip 4021 "$work/loose.kovi" --out "$work/$target"
done
[ -p "$work/fifo" ] || fail "the FIFO was replaced"
[ -L "$work/dangling.kovi" ] && [ ! -e "$work/nowhere.kovi" ] || fail "the dangling link was followed"
ln -s normal.kovi "$work/link.kovi"
expect 0 "" -- export-c --chip 4021 "$work/loose.kovi" --frames 1 --out "$work/link.kovi"
[ -L "$work/link.kovi" ] && grep -q qmx4021_frames "$work/normal.kovi" || fail "link not followed"

# Output that cannot be written is a failure with a message.
for sub in "command 1 ff" "report 05" "abm-start $(printf '1 %.0s' $(seq 21))" \
    "encode-frame --chip 4021 $work/loose.kovi" "export-c --chip 4021 $work/loose.kovi"; do
    # shellcheck disable=SC2086
    timeout 20 "$qmxctl" $sub >/dev/full 2>"$work/stderr"
    rc=$?
    [ "$rc" = 1 ] || fail "qmxctl $sub >/dev/full exited $rc"
    grep -q "cannot write to standard output: No space left on device" "$work/stderr" ||
        fail "qmxctl $sub >/dev/full said: $(cat "$work/stderr")"
done

# Numbers in hexadecimal, and file names that are bytes rather than UTF-8 text.
odd=$(printf 'na\xffme')
expect 0 "" -- normalize --chip 4021 "$work/loose.kovi" "$work/$odd.kovi"
expect 0 "" -- export-c --chip 4021 "$work/$odd.kovi" --frames 0x10 --out "$work/$odd.h"
grep -q "qmx4021_frames\[16\]" "$work/$odd.h" || fail "export-c --frames 0x10"
expect 1 "" -- export-png --chip 4021 "$work/$odd.kovi" --frames 2 --out "$work/$odd.png"
[ "$(find "$work" -name '*.png' | wc -l)" = 0 ] || fail "export-png wrote pictures under another name"

# The board sub-commands refuse a boards folder that others may use (no board needed to see it).
mkdir -m 0777 "$work/open-boards"
for sub in list "send 06"; do
    # shellcheck disable=SC2086
    QMX40XX_BOARD_DIR=$work/open-boards expect 1 "" -- $sub
    [ "$(cat "$work/stderr")" = "qmxctl: Boards folder $work/open-boards ignored: $work/open-boards \
is open to group or others (mode 0777); it must be yours and closed to group and others." ] ||
        fail "$sub in an open boards folder: $(cat "$work/stderr")"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all qmxctl offline checks passed"
