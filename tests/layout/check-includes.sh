#!/bin/sh
# Keeps the include directions of the source tree. Run from the repository root.
#   check-includes.sh engine        src/platform includes no app code
#   check-includes.sh sim           sim/ includes only the BLE interface header of src/
#   check-includes.sh qt DIR...     the files directly in DIR include no Qt header
# Prints each offending line and exits 1; exits 2 when it cannot run.
set -u

[ -d src/platform ] && [ -d sim ] || { echo "run from the repository root" >&2; exit 2; }

# The top folders of src/ other than the engine: the app's code, whatever folders it grows.
app_dirs=$(cd src && for d in */; do d=${d%/}; [ "$d" = platform ] || printf '%s|' "$d"; done)
app_dirs=${app_dirs%|}
all_dirs="platform${app_dirs:+|$app_dirs}"

body='[[:space:]]*#[[:space:]]*include[[:space:]]*'
inc="^$body"
at=":[0-9]+:$body"  # the same, after the file:line: of a match
sources() { find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \); }

# Lines of the listed files matching an extended regular expression, as file:line:text.
matches() {
    pattern=$1
    shift
    sources "$@" | while read -r f; do grep -HnE "$pattern" "$f"; done
}

report() {
    if [ -n "$1" ]; then
        printf '%s\n%s\n' "$2" "$1"
        exit 1
    fi
    exit 0
}

case "${1:-}" in
engine)
    found=$(matches "$inc[\"<](($app_dirs)/|[^\">]*\\.\\./)" src/platform)
    report "$found" "The engine (src/platform) includes app code:"
    ;;
sim)
    found=$(matches "$inc[\"<]" sim |
        grep -vE "$at\"sim/" |
        grep -vE "$at\"platform/BleNative\\.h\"" |
        grep -E "$at(\"|<(($all_dirs)/|[^>]*\\.\\./))")
    report "$found" "The simulator includes code of src/ other than platform/BleNative.h:"
    ;;
qt)
    shift
    [ $# -gt 0 ] || { echo "qt: no folders given" >&2; exit 2; }
    for d in "$@"; do [ -d "$d" ] || { echo "qt: no folder $d" >&2; exit 2; }; done
    found=$(find "$@" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) |
        while read -r f; do grep -HnE "$inc(<Q|<qt|\"platform/qt/)" "$f"; done)
    report "$found" "Qt reaches code of the engine or the app's libraries:"
    ;;
*)
    echo "usage: $0 engine | sim | qt DIR..." >&2
    exit 2
    ;;
esac
