#!/usr/bin/env bash
# Validates the AppStream metadata (pedantic) and the desktop entries; any hint fails.
# Exits 77 (skipped) when the validators are not installed.
# usage: desktop_metadata_test.sh METAINFO DESKTOP...
set -u
metainfo=$1
shift
if ! command -v appstreamcli >/dev/null || ! command -v desktop-file-validate >/dev/null; then
    echo "appstreamcli or desktop-file-validate missing: nothing validated"
    exit 77
fi
failures=0

out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)
rc=$?
echo "$out"
if [ $rc -ne 0 ] || grep -Eq '^[EWIP]: ' <<<"$out"; then
    echo "FAIL: $(basename "$metainfo") is not clean"
    failures=$((failures + 1))
fi
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
if [ "$(basename "$metainfo")" != "$id.metainfo.xml" ]; then
    echo "FAIL: $(basename "$metainfo") is not named after its component id $id"
    failures=$((failures + 1))
fi

for entry in "$@"; do
    out=$(desktop-file-validate "$entry" 2>&1)
    if [ $? -ne 0 ] || [ -n "$out" ]; then
        echo "FAIL: $(basename "$entry"): $out"
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] && echo "AppStream data and desktop entries are clean"
exit $((failures > 0))
