#!/usr/bin/env bash
# Takes screenshots of the controls demo under Xvfb: plain, with a selection and the LED Setting
# dialog open, and the plain window at scale factor 2. Usage: screenshot.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/controls-shots}
mkdir -p "$out"
display=:${QMX_XVFB_DISPLAY:-99}
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 2
shot() {
    local name=$1
    shift
    env DISPLAY="$display" "$@" "$build/tools/controls-demo/qmx-controls-demo" &
    local demo=$!
    sleep 2
    import -display "$display" -window root "$out/$name.png"
    kill "$demo" 2>/dev/null || true
    wait "$demo" 2>/dev/null || true
}
shot plain QMX_DEMO_SELECT=0
shot selecting QMX_DEMO_SELECT=1
shot scaled QT_SCALE_FACTOR=2
echo "screenshots in $out"
