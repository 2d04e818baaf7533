#!/usr/bin/env bash
# The reader's table of identifier classes is what scripts/gen-unicode-classes makes of the
# Unicode Character Database installed here (Debian's unicode-data); skipped without it.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
data=/usr/share/unicode/UnicodeData.txt
if [ ! -r "$data" ] || ! command -v python3 >/dev/null; then
  echo "skipped: needs $data (Debian's unicode-data) and python3"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$source_dir/scripts/gen-unicode-classes" "$data" "$work/unicode_classes.hpp" >/dev/null
if ! diff -q "$source_dir/src/platform/unicode_classes.hpp" "$work/unicode_classes.hpp" >/dev/null; then
  echo "src/platform/unicode_classes.hpp differs from the table made from $data;" >&2
  echo "run scripts/gen-unicode-classes to make it again" >&2
  exit 1
fi
echo "the identifier table matches $data"
