#!/usr/bin/env bash
# Runs lintian on the package that the deb_package test built; any error or warning fails.
# Exits 77 (skipped) when lintian is not installed.
# usage: lintian_test.sh PACKAGE_DIR
set -u
if ! command -v lintian >/dev/null; then
    echo "lintian missing: package not checked"
    exit 77
fi
debs=("$1"/qmx40xx_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: no single package in $1"
    exit 1
fi
lintian --fail-on error,warning --display-info --tag-display-limit 0 "${debs[0]}"
