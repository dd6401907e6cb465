#!/usr/bin/env bash
# Sources qmxctl's bash completion and checks what it offers: every sub-command and option that
# qmxctl --help names, chip models after --chip, pattern files where a file is expected.
# usage: qmxctl_completion_test.sh COMPLETION QMXCTL WORKDIR
set -u
completion=$1 qmxctl=$2 work=$3
source "$(dirname "$0")/help_text.sh"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

source "$completion"
complete -p qmxctl 2>/dev/null | grep -q -- '-F _qmxctl' || fail "no completion set up for qmxctl"

# offered WORD...: the completions for the last word of "qmxctl WORD...", sorted, one line.
offered() {
    COMP_WORDS=(qmxctl "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _qmxctl
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

sorted() { printf '%s\n' "$@" | LC_ALL=C sort | paste -sd ' '; }

# expect "WORD..." EXPECTED: what completing the last of the words offers.
expect() {
    local words actual
    read -ra words <<<"$1"
    [ "${1: -1}" = " " ] && words+=("")
    actual=$(offered "${words[@]}")
    [ "$actual" = "$2" ] || fail "qmxctl $1<TAB> offered '$actual', expected '$2'"
}

# Everything --help names, so a sub-command or option added there without completion fails here.
subcommands=() global=()
while read -r entry options; do
    if [ "$entry" = - ]; then
        read -ra global <<<"$options"
        continue
    fi
    subcommands+=("$entry")
    offer=" $(offered "$entry" --) "
    for option in $options; do
        [[ $offer == *" $option "* ]] || fail "qmxctl $entry --<TAB> does not offer $option"
    done
done < <("$qmxctl" --help | help_entries)
((${#subcommands[@]} >= 11)) || fail "only ${#subcommands[@]} sub-commands found in qmxctl --help"
expect " " "$(sorted "${subcommands[@]}" help "${global[@]}")"
expect "export-" "export-c export-gif export-png"
expect "--v" "--version"
expect "play --chip 4021 x.kovi --int" "--interval"
expect "list --" "--all --json --probe --timeout"

expect "upload --chip " "4021 4027 4034 4048 4052 4065"
expect "export-c --chip 402" "4021 4027"
expect "play --frame " ""
expect "report " ""

# File names: pattern files and folders for the pattern argument, the right kind after --out.
rm -rf "$work" && mkdir -p "$work/sub folder"
touch "$work/a.kovi" "$work/my pattern.kovi" "$work/notes.txt" "$work/frames.h" "$work/sheet.png" "$work/show.gif"
cd "$work" || exit 1
expect "encode-frame --chip 4021 " "a.kovi my pattern.kovi sub folder"
expect "normalize --chip 4048 a.kovi m" "my pattern.kovi"
expect "export-c --chip 4048 a.kovi --out " "frames.h sub folder"
expect "export-png --chip 4048 a.kovi --out " "sheet.png sub folder"
expect "export-gif --chip 4048 a.kovi --out " "show.gif sub folder"
expect "export-png --chip 4048 a.kovi --look " "grid led"
expect "upload --chip 4021 s" "sub folder"
expect "identify --file " "a.kovi my pattern.kovi sub folder"

[ "$failures" -eq 0 ] && echo "qmxctl completion offers what qmxctl --help names"
exit $((failures > 0))
