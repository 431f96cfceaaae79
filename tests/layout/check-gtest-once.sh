#!/bin/sh
# The shared test libraries carry no copy of GoogleTest. gtest is a static library linked into
# each test executable; a second copy inside a library the executable loads keeps a second
# registry of tests and results, so what is recorded there is never reported.
#   check-gtest-once.sh LIBRARY...
# Prints the gtest symbols each library defines and exits 1; exits 77 when a library is not built
# in this build (the ThreadSanitizer build makes only some of them), 2 when it cannot run.
set -u

[ $# -gt 0 ] || { echo "usage: $0 LIBRARY..." >&2; exit 2; }
command -v nm >/dev/null 2>&1 || { echo "nm not found" >&2; exit 2; }

status=0
for lib in "$@"; do
    [ -f "$lib" ] || { echo "not built here: $lib"; exit 77; }
    symbols=$(nm -D --defined-only "$lib") || exit 2
    # Strong definitions only: the weak ones are gtest's templates and inline functions, which
    # the dynamic linker merges with the executable's.
    found=$(printf '%s\n' "$symbols" | grep -E ' [TBDR] _Z[A-Z]*N[A-Z]*7testing')
    if [ -n "$found" ]; then
        echo "$lib defines GoogleTest's own symbols:"
        printf '%s\n' "$found" | head -n 20
        status=1
    fi
done
exit $status
