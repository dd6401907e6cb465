#!/usr/bin/env bash
# Checks that every program prints the build's version, without a display, and that the package
# changelog and the AppStream data name the same release.
# usage: versions_test.sh VERSION DATE CHANGELOG METAINFO PROGRAM...
set -u
version=$1 date=$2 changelog=$3 metainfo=$4
shift 4
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for program in "$@"; do
    name=$(basename "$program")
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" --version 2>&1)
    rc=$?
    [ "$rc" = 0 ] && [ "$out" = "$name $version" ] ||
        fail "$name --version exited $rc and printed '$out', expected '$name $version'"
done

top=$(head -n 1 "$changelog")
[[ $top == "qmx40xx ($version) "* ]] || fail "the changelog starts with '$top', not version $version"
grep -Eq "^ -- .+  $(LC_ALL=C date -u -d "$date" '+%a, %d %b %Y') " "$changelog" ||
    fail "the changelog's first entry is not dated $date"
newest=$(grep -o '<release [^>]*>' "$metainfo" | head -n 1)
[[ $newest == *"version=\"$version\""* && $newest == *"date=\"$date\""* ]] ||
    fail "the newest AppStream release is '$newest', expected version $version of $date"

[ "$failures" -eq 0 ] && echo "every program and file names version $version"
exit $((failures > 0))
