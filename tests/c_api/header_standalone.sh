#!/usr/bin/env bash
# include/orvimage.h compiles on its own, first and alone, as C89, C99 and
# C11 and as C++11 to C++20, with every compiler of the system that is
# there (gcc and g++ always, clang and clang++ when installed), warnings as
# errors and the language's pedantic rules.
# Usage: header_standalone.sh INCLUDE_DIR
set -euo pipefail
include=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/use.c" <<'SRC'
#include "orvimage.h"

int main(void) {
  DataBlob out = {0, NULL};
  HandleRecord* h = NULL;
  uint32_t status = OrvCreateImageHandle(&h);
  if (!OrvIsFailure(status)) status = OrvWriteJpegMemory(h, &out, 80);
  if (!OrvIsFailure(status)) OrvBlobRelease(&out);
  OrvDestroyImageHandle(h);
  return status == StatusOk ? 0 : (int)(sizeof(HandleRecord) % 2);
}
SRC
cp "$tmp/use.c" "$tmp/use.cpp"
flags=(-fsyntax-only -Wall -Wextra -pedantic-errors -Werror -I"$include")
failed=0
check() {  # COMPILER STANDARD SOURCE
  if "$1" "${flags[@]}" -std="$2" "$3" 2>"$tmp/err"; then
    echo "$1 -std=$2: ok"
  else
    echo "$1 -std=$2: FAILED" >&2
    cat "$tmp/err" >&2
    failed=1
  fi
}
for cc in gcc clang; do
  command -v $cc >/dev/null || { [ $cc = gcc ] && { echo "gcc missing" >&2; exit 1; }; continue; }
  for std in c89 c99 c11; do check $cc $std "$tmp/use.c"; done
done
for cxx in g++ clang++; do
  command -v $cxx >/dev/null || { [ $cxx = g++ ] && { echo "g++ missing" >&2; exit 1; }; continue; }
  for std in c++11 c++14 c++17 c++20; do check $cxx $std "$tmp/use.cpp"; done
done
exit $failed
