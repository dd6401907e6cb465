#!/usr/bin/env bash
# Checks that a manual page describes everything its program's --help names: every option, and
# for a program with sub-commands an entry per sub-command that shows all of its options.
# usage: man_pages_test.sh PROGRAM MANPAGE [PROGRAM MANPAGE ...]
set -u
source "$(dirname "$0")/help_text.sh"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

roff() { printf '%s' "${1//-/\\-}"; } # a name as the page writes it: every hyphen escaped

while (($# >= 2)); do
    program=$1 page=$2
    shift 2
    name=$(basename "$program")
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$program" --help) ||
        fail "$name --help failed"
    [ -s "$page" ] || fail "$name: no manual page $page"
    grep -q '^\.SH EXIT STATUS' "$page" || fail "$name: the page has no EXIT STATUS section"
    grep -q '^\.SH EXAMPLES' "$page" || fail "$name: the page has no EXAMPLES section"
    while read -r entry options; do
        for option in $options; do
            grep -qF -- "$(roff "$option")" "$page" || fail "$name: page lacks $option"
        done
        [ "$entry" = - ] && continue
        line=$(grep -F -- "\\fB$(roff "$entry")" "$page" | head -n 1)
        [ -n "$line" ] || fail "$name: page has no entry for sub-command $entry"
        for option in $options; do
            [[ $line == *"$(roff "$option")"* ]] ||
                fail "$name: the page's entry for $entry does not show $option: $line"
        done
    done < <(help_entries <<<"$help")
done

[ "$failures" -eq 0 ] && echo "manual pages cover every option and sub-command"
exit $((failures > 0))
