#!/usr/bin/env bash
# Runs qmxctl generate and qmxctl frames as a user would: generated and rearranged frames read
# back from the pattern file, and the refusals with their exit status.
# usage: qmxctl_generate_test.sh QMXCTL WORKDIR
set -u
qmxctl=$1
work=$2
rm -rf "$work" && mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run STATUS STDOUT ARGS...: qmxctl ARGS... must exit with STATUS and print STDOUT.
run() {
    local status=$1 expected=$2 out rc
    shift 2
    out=$(timeout 20 "$qmxctl" "$@" 2>"$work/stderr")
    rc=$?
    [ "$rc" = "$status" ] || fail "qmxctl $* exited $rc, expected $status ($(cat "$work/stderr"))"
    [ "$out" = "$expected" ] || fail "qmxctl $* printed '$out', expected '$expected'"
}

# values FILE FRAME: the frame's values as upper-case hex, one per line.
values() {
    awk -v head="Frame# $(printf %03d "$2") " '/^\/\*/ { on = index($0, head) > 0; next } on' "$1" |
        tr -d '\r ' | tr ',' '\n' | grep . | sed 's/^0x//'
}

# picture FILE FRAME COLUMNS: the rows, '#' for C8, '.' for 00, 'o' otherwise.
picture() {
    values "$1" "$2" | awk -v c="$3" '
        { line = line ($1 == "C8" ? "#" : $1 == "00" ? "." : "o") }
        NR % c == 0 { print line; line = "" }' | paste -sd ' '
}

# firsts FILE FRAMES...: the first value of each frame.
firsts() {
    local file=$1 f
    shift
    for f in "$@"; do values "$file" "$f" | head -n 1; done | paste -sd ' '
}

expect_equal() {  # WHAT ACTUAL EXPECTED
    [ "$2" = "$3" ] || fail "$1:
  got      $2
  expected $3"
}

# Scrolling text in the pixel font on a 4034 (16 columns, 12 rows): "Hi!" is 17 columns wide,
# comes in at the right and has left after 16 + 17 - 1 frames; rows 2..8 hold it. Frame 10 shows
# it from column 5 on, frame 29 the '!' at column 0.
t=$work/text.kovi
run 0 "frames 0..31" generate text --chip 4034 - "$t" --text 'Hi!' --value 200
expect_equal "text, frame 0" "$(picture "$t" 0 16 | cut -d' ' -f2-10)" \
    "................ ...............# ...............# ...............# ...............# ...............# ...............# ...............# ................"
expect_equal "text, frame 10" "$(picture "$t" 10 16 | cut -d' ' -f3-9)" \
    ".....#...#...#.. .....#...#...... .....#...#..##.. .....#####...#.. .....#...#...#.. .....#...#...#.. .....#...#..###."
expect_equal "text, frame 29" "$(picture "$t" 29 16 | cut -d' ' -f3-9)" \
    "#............... #............... #............... #............... #............... ................ #..............."
# The last frame shows the strip's last column, the blank right column of '!'.
[ "$(values "$t" 31 | sort -u)" = "00" ] || fail "text, frame 31 is not dark"

# Upwards two rows a frame on a 4048 (8 columns, 12 rows), from frame 395: cut at frame 399.
run 0 "frames 395..399" generate text --chip 4048 - "$work/up.kovi" --text A --direction up \
    --step 2 --frame 395
expect_equal "cut text" "$(cat "$work/stderr")" \
    "qmxctl: generate text was cut at frame 399: 5 of its 9 frames written"
expect_equal "text moving up, frame 396" "$(picture "$work/up.kovi" 396 8 | cut -d' ' -f9-12)" \
    "........ ..ooo... .o...o.. .o...o.."

# An installed font: crisp unless anti-aliasing is asked for.
out=$(timeout 20 "$qmxctl" generate text --chip 4034 - "$work/font.kovi" --text Hi \
    --font "DejaVu Sans" --step 2)
[[ $out =~ ^frames\ 0\.\.[0-9]+$ ]] || fail "installed font text printed '$out'"
[ "$(for f in 0 5 9; do values "$work/font.kovi" $f; done | sort -u | paste -sd ' ')" = "00 FF" ] ||
    fail "installed font text is not crisp"
timeout 20 "$qmxctl" generate text --chip 4034 - "$work/smooth.kovi" --text Ov \
    --font "DejaVu Sans" --size 24 --antialias >/dev/null
[ "$(for f in 5 6 7 8; do values "$work/smooth.kovi" $f; done | sort -u | wc -l)" -gt 2 ] ||
    fail "anti-aliased text has no grey levels"

# Fade from frame 10 of the text over 3 frames: the start frame, half, dark; frame 13 untouched.
run 0 "frames 10..12" generate fade --chip 4034 "$t" "$work/fade.kovi" --frame 10 --frames 3
expect_equal "fade to black" "$(for f in 10 11 12 13; do values "$work/fade.kovi" $f | sort -u |
    paste -sd ' '; done | paste -sd '|')" "00 C8|00 64|00|00 C8"
run 0 "frames 10..12" generate fade --chip 4034 "$t" "$work/fade.kovi" --frame 10 --frames 3 \
    --from-black
expect_equal "fade from black" "$(for f in 10 11 12; do values "$work/fade.kovi" $f | sort -u |
    paste -sd ' '; done | paste -sd '|')" "00|00 64|00 C8"
[ "$(values "$work/fade.kovi" 12)" = "$(values "$t" 10)" ] || fail "fade from black ends elsewhere"

[ -s "$work/stderr" ] && fail "a fade that fits said: $(cat "$work/stderr")"
# A fade that runs past frame 399 is cut there: written, exit 0, and said on stderr.
run 0 "frames 390..399" generate fade --chip 4034 "$t" "$work/cut.kovi" --frames 400 --frame 390 \
    --from-black
expect_equal "cut fade" "$(cat "$work/stderr")" \
    "qmxctl: generate fade was cut at frame 399: 10 of its 400 frames written"
run 0 "frames 398..399" generate shift --chip 4034 "$t" "$work/cut.kovi" --frames 3 --frame 398
expect_equal "cut shift" "$(cat "$work/stderr")" \
    "qmxctl: generate shift was cut at frame 399: 2 of its 3 frames written"

# Tween from a dark frame 0 to a filled frame 4: the three frames between.
"$qmxctl" draw --chip 4048 - "$work/tw.kovi" --frame 4 rect 0 0 7 11 --filled --value 200
run 0 "frames 1..3" generate tween --chip 4048 "$work/tw.kovi" "$work/tw.kovi" --to 4
expect_equal "tween" "$(for f in 0 1 2 3 4; do values "$work/tw.kovi" $f | sort -u; done |
    paste -sd ' ')" "00 32 64 96 C8"
run 0 "no frames" generate tween --chip 4048 "$work/tw.kovi" "$work/tw2.kovi" --frame 3 --to 4

# Shift a point left with wrap-around: column 0, then 15, then 14.
"$qmxctl" draw --chip 4034 - "$work/dot.kovi" point 0 1 --value 200
run 0 "frames 0..2" generate shift --chip 4034 "$work/dot.kovi" "$work/dot.kovi" --frames 3
expect_equal "shift" "$(for f in 0 1 2; do values "$work/dot.kovi" $f | grep -n C8 | cut -d: -f1;
    done | paste -sd ' ')" "17 32 31"

# Frame operations on frames that hold 01, 02, 03 in their first value.
n=$work/numbered.kovi
"$qmxctl" draw --chip 4021 - "$n" --frame 1 point 0 0 --value 1
"$qmxctl" draw --chip 4021 "$n" "$n" --frame 2 point 0 0 --value 2
"$qmxctl" draw --chip 4021 "$n" "$n" --frame 3 point 0 0 --value 3
"$qmxctl" draw --chip 4021 "$n" "$n" --frame 399 point 0 0 --value 9
while IFS='|' read -r args expected; do
    read -ra words <<<"$args"
    run 0 "" frames "${words[0]}" --chip 4021 "$n" "$work/op.kovi" "${words[@]:1}"
    expect_equal "frames $args" "$(firsts "$work/op.kovi" 0 1 2 3 4 398 399)" "$expected"
done <<'CASES'
insert --frame 1|00 00 01 02 03 00 00
insert --frame 399|00 01 02 03 00 00 00
duplicate --frame 1|00 01 01 02 03 00 00
delete --frame 1|00 02 03 00 00 09 00
delete --frame 399|00 01 02 03 00 00 00
move --frame 1 --later|00 02 01 03 00 00 09
move --frame 2 --by -1|00 02 01 03 00 00 09
move --frame 399 --earlier|00 01 02 03 00 09 00
move --frame 0 --earlier|00 01 02 03 00 00 09
duplicate --frame 399|00 01 02 03 00 00 09
CASES

# Refusals: usage errors exit 2, a file that cannot be read or written 1; nothing is written.
while read -r args; do
    read -ra words <<<"$args"
    run 2 "" "${words[@]/#OUT/$work/OUT}"
done <<'CASES'
generate
generate sparkle --chip 4034 - OUT
generate text --chip 4034 - OUT
generate text --chip 4034 - OUT --text
generate text --chip 4034 OUT --text x
generate text --chip 4034 - OUT --text x --direction sideways
generate text --chip 4034 - OUT --text x --step 0
generate text --chip 4034 - OUT --text x --value 256
generate text --chip 4034 - OUT --text x --size 12
generate text --chip 4034 - OUT --text x --font NoSuchFamily42
generate text --chip 4034 - OUT --text x --frames 3
generate fade --chip 4034 - OUT --frames 1
generate fade --chip 4034 - OUT --frames 3 --direction up
generate tween --chip 4034 - OUT --frame 5 --to 5
generate tween --chip 4034 - OUT --to 400
generate shift --chip 4034 - OUT --frames 0
generate shift --chip 4034 - OUT --frames 3 --from-black
generate shift --chip 9999 - OUT --frames 3
generate shift - OUT --frames 3
frames
frames swap --chip 4034 - OUT --frame 1
frames insert --chip 4034 - OUT
frames insert --chip 4034 - OUT --frame 400
frames insert --chip 4034 - OUT --frame 1 --later
frames move --chip 4034 - OUT --frame 1
frames move --chip 4034 - OUT --frame 1 --by 2
frames delete --chip 4034 - OUT --frame 1 --value 3
frames move --chip 4034 - OUT --frame 1 --by +1 --earlier
frames move --chip 4034 - OUT --frame 1 --earlier --by +1
frames move --chip 4034 - OUT --frame 1 --earlier --later
frames move --chip 4034 - OUT --frame 1 --later --by -1
CASES
[ -e "$work/OUT" ] && fail "a refused command wrote its output"
run 1 "" generate fade --chip 4034 "$work/missing.kovi" "$work/refused.kovi" --frames 3
run 1 "" frames delete --chip 4034 "$work/missing.kovi" "$work/refused.kovi" --frame 3
run 1 "" frames delete --chip 4034 "$n" "$work/refused.kovi" --frame 3  # a 4021 file as a 4034
[ -e "$work/refused.kovi" ] && fail "a refused command wrote its output"
mkdir "$work/folder"
run 1 "" generate shift --chip 4034 - "$work/folder" --frames 3
[ -d "$work/folder" ] || fail "a folder given as OUT was replaced"

[ "$failures" -eq 0 ] && echo "qmxctl generate and frames: every case as expected"
exit $((failures > 0))
