#!/usr/bin/env bash
# The dynamic symbol tables of liborvimage.so and liborvcommon.so hold
# exactly the documented names: the functions the public headers declare
# with ORV_API (OrvBlobAllocate and OrvBlobRelease in liborvcommon, all
# others and the class registration of orvcapture.h in liborvimage).
# Usage: symbol_table_check.sh LIBORVIMAGE LIBORVCOMMON INCLUDE_DIR
set -euo pipefail
image=$1
common=$2
include=$3

declared() {  # the names declared with ORV_API in the given headers
  grep -Eho 'ORV_API [A-Za-z0-9_]+ (ORV_CALL )?[A-Za-z0-9_]+\(' "$@" | sed -E 's/.* ([A-Za-z0-9_]+)\($/\1/' | sort -u
}
exported() {  # the defined dynamic symbols, without version suffixes
  nm -D --defined-only "$1" | awk '{print $3}' | sed 's/@.*//' | sort -u
}
compare() {  # LIBRARY EXPECTED_FILE
  if ! diff <(exported "$1") "$2" >/dev/null; then
    echo "$1: dynamic symbols differ from the documented names (< exported only, > documented only):" >&2
    diff <(exported "$1") "$2" >&2 || true
    return 1
  fi
  echo "$1: $(wc -l <"$2") documented symbols, nothing else"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
declared "$include/orvimage.h" | grep '^OrvBlob' >"$tmp/common"
{ declared "$include/orvimage.h" | grep -v '^OrvBlob'; declared "$include/orvcapture.h"; } | sort -u >"$tmp/image"
[ "$(wc -l <"$tmp/common")" -eq 2 ] || { echo "orvimage.h should declare two OrvBlob functions" >&2; exit 1; }
grep -qx CoRegisterClassObject "$tmp/image" || { echo "orvcapture.h declares no CoRegisterClassObject" >&2; exit 1; }
status=0
compare "$common" "$tmp/common" || status=1
compare "$image" "$tmp/image" || status=1
exit $status
