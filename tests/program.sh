#!/usr/bin/env bash
# quorvane-bench: its output, its exit status, and that it does not load libquorvane.
set -euo pipefail
build="$1"
bin="$build/quorvane-bench"
if readelf -d "$bin" | grep -q 'libquorvane'; then
  echo "quorvane-bench depends on libquorvane dynamically" >&2
  exit 1
fi
out=$("$bin")
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status" >&2; exit 1; }
printf '%s\n' "$out"
awk '
  BEGIN { n = split("LiftTLamA LiftTLamB LiftTApp LiftTNoIncr", names, " "); i = 0; want = "name" }
  want == "name" { i++; if ($0 != names[i]) { print "expected " names[i] ", got: " $0; exit 1 } want = "report"; next }
  want == "report" {
    if (index($0, "*** Failed! Falsified (after ") == 1) { want = "just"; next }
    if (index($0, "+++ OK, passed ") == 1 || index($0, "*** Gave up! Passed only ") == 1) { want = "name"; next }
    print "not a report: " $0; exit 1
  }
  want == "just" { if (index($0, "Just ") != 1) { print "not a counterexample: " $0; exit 1 } want = "l1"; next }
  want == "l1" { if (index($0, "Original:  ") != 1) { print "bad line: " $0; exit 1 } want = "l2"; next }
  want == "l2" { if (index($0, "With Type: ") != 1) { print "bad line: " $0; exit 1 } want = "l3"; next }
  want == "l3" { if (index($0, "Steps To:  ") != 1) { print "bad line: " $0; exit 1 } want = "l4"; next }
  want == "l4" { if (index($0, "With Type: ") != 1) { print "bad line: " $0; exit 1 } want = "name"; next }
  END { if (i != n || want != "name") { print "incomplete output"; exit 1 } }
' <<<"$out"
echo "quorvane-bench: output well formed, exit status 0, no dependency on libquorvane"
