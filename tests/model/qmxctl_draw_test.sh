#!/usr/bin/env bash
# Runs qmxctl draw as a user would: shapes on a frame of a pattern file, read back from the file,
# and the refusals with their exit status.
# usage: qmxctl_draw_test.sh QMXCTL WORKDIR
set -u
qmxctl=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run STATUS ARGS...: qmxctl draw ARGS... must exit with STATUS.
run() {
    local status=$1 rc
    shift
    timeout 20 "$qmxctl" draw "$@" 2>"$work/stderr"
    rc=$?
    [ "$rc" = "$status" ] || fail "qmxctl draw $* exited $rc, expected $status ($(cat "$work/stderr"))"
}

# values FILE FRAME: the frame's values as upper-case hex, one per line.
values() {
    awk -v head="Frame# $(printf %03d "$2") " '/^\/\*/ { on = index($0, head) > 0; next } on' "$1" |
        tr -d '\r ' | tr ',' '\n' | grep . | sed 's/^0x//'
}

# picture FILE FRAME COLUMNS ROWS: the first ROWS rows, '#' for C8, '.' for 00, 'o' otherwise.
picture() {
    values "$1" "$2" | awk -v c="$3" -v r="$4" '
        { line = line ($1 == "C8" ? "#" : $1 == "00" ? "." : "o") }
        NR % c == 0 { if (NR / c <= r) print line; line = "" }' | paste -sd ' '
}

# expect_picture WHAT ACTUAL EXPECTED
expect_picture() {
    [ "$2" = "$3" ] || fail "$1:
  got      $2
  expected $3"
}

# 4048: 12 rows of 8 columns. Every shape on frame 3 of one file, each run reading the last
# (the filled ellipse over row 0 keeps the line's first two cells).
f=$work/shapes.kovi
run 0 --chip 4048 - "$f" --frame 3 line 0 0 7 3 --value 200
expect_picture "line" "$(picture "$f" 3 8 4)" "##...... ..##.... ....##.. ......##"
run 0 --chip 4048 "$f" "$f" --frame 3 rect 6 8 1 5 --value 0xC8
run 0 --chip 4048 "$f" "$f" --frame 3 point 3 11 --value 200
expect_picture "line, rectangle and point" "$(picture "$f" 3 8 12)" \
    "##...... ..##.... ....##.. ......## ........ .######. .#....#. .#....#. .######. ........ ........ ...#...."
run 0 --chip 4048 "$f" "$f" --frame 3 fill 3 6 --value 7
expect_picture "fill inside the rectangle" "$(picture "$f" 3 8 9 | cut -d' ' -f6-9)" \
    ".######. .#oooo#. .#oooo#. .######."
run 0 --chip 4048 "$f" "$f" --frame 3 ellipse 0 0 7 2 --filled --percent 100
[ "$(values "$f" 3 | head -n 8 | paste -sd ' ')" = "C8 C8 FF FF FF FF 00 00" ] ||
    fail "filled ellipse row 0: $(values "$f" 3 | head -n 8 | paste -sd ' ')"
[ "$(values "$f" 2 | sort -u)" = "00" ] || fail "frame 2 was touched"
[ "$(values "$f" 4 | sort -u)" = "00" ] || fail "frame 4 was touched"

# Gradient from 0 at column 0 to 210 at column 7 along row 0: 30 per column, on every row.
run 0 --chip 4048 - "$work/ramp.kovi" gradient 0 0 7 0 --from 0 --to 210
[ "$(values "$work/ramp.kovi" 0 | sed -n '89,96p' | paste -sd ' ')" = "00 1E 3C 5A 78 96 B4 D2" ] ||
    fail "gradient row 11: $(values "$work/ramp.kovi" 0 | sed -n '89,96p' | paste -sd ' ')"
# Perceived 50 % is PWM 55; a point outside the frame is left out.
run 0 --chip 4034 - "$work/dim.kovi" --frame 399 point 15 11 --percent 50
run 0 --chip 4034 "$work/dim.kovi" "$work/dim.kovi" --frame 399 point 16 11 --value 9
[ "$(values "$work/dim.kovi" 399 | tail -n 1)" = "37" ] || fail "point at 15,11 of a 4034"
[ "$(values "$work/dim.kovi" 399 | sort -u | paste -sd ' ')" = "00 37" ] ||
    fail "a point outside the frame was written"

# Refusals: usage errors exit 2, a file that cannot be read or written 1; nothing is written.
for args in "point 1 1" "point 1 1 --value 256" "point 1 x --value 1" "line 1 1 2 --value 1" \
    "lines 1 1 2 2 --value 1" "line 1 1 2 2 --value 1 --filled" "fill 1 1 --percent 101" \
    "gradient 0 0 1 1 --value 3" "gradient 0 0 1 1 --from 3" "--frame 400 point 1 1 --value 1" \
    "point 1 1 --value 1 --colour 3" "point 70000 1 --value 1"; do
    read -ra words <<<"$args"
    run 2 --chip 4048 - "$work/refused.kovi" "${words[@]}"
done
# Two options for one brightness: a usage error naming both, never the last one silently winning.
for args in "point 1 1 --value 9 --percent 50" "fill 1 1 --percent 50 --value 9"; do
    read -ra words <<<"$args"
    run 2 --chip 4048 - "$work/refused.kovi" "${words[@]}"
    grep -q "cannot be used together" "$work/stderr" || fail "draw $args: $(cat "$work/stderr")"
done
run 2 --chip 4999 - "$work/refused.kovi" point 1 1 --value 1
run 2 - "$work/refused.kovi" point 1 1 --value 1
run 1 --chip 4048 "$work/missing.kovi" "$work/refused.kovi" point 1 1 --value 1
[ -e "$work/refused.kovi" ] && fail "a refused draw wrote its output"
mkdir "$work/folder"
run 1 --chip 4048 - "$work/folder" point 1 1 --value 1
[ -d "$work/folder" ] || fail "a folder given as OUT was replaced"
run 1 --chip 4034 "$f" "$work/other.kovi" point 1 1 --value 1  # a 4048 file read as a 4034

[ "$failures" -eq 0 ] && echo "qmxctl draw: every shape and refusal as expected"
exit $((failures > 0))
