#!/usr/bin/env bash
# The host guide's code excerpts are the example host's own code: every block after a line
# "<!-- excerpt: NAME -->" in the guide equals the region between the two "// [NAME]" lines of
# examples/minimal-host/main.cpp (indentation removed, marker lines of inner regions left out),
# and every region of main.cpp is quoted. The example builds in the install test.
#   check_guide_excerpts.sh <guide> <main.cpp>
set -euo pipefail
guide=$1
main=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# Lines of a region of main.cpp, without inner markers, less the smallest indentation.
region() {
  awk -v name="$1" '
    $0 ~ "^[ \t]*// \\[" name "\\][ \t]*$" { inside = !inside; next }
    inside && $0 !~ "^[ \t]*// \\[[a-z-]+\\][ \t]*$" { print }
  ' "$main" | awk '
    { lines[NR] = $0
      if ($0 ~ /[^ ]/) { match($0, /^ */); if (min == "" || RLENGTH < min) min = RLENGTH } }
    END { for (i = 1; i <= NR; i++) print substr(lines[i], min + 1) }
  '
}

# The code block that follows the excerpt's comment line in the guide.
excerpt() {
  awk -v name="$1" '
    $0 == "<!-- excerpt: " name " -->" { want = 1; next }
    want && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
  ' "$guide"
}

names=$(grep -o '^[[:space:]]*// \[[a-z-]*\]' "$main" | sed 's/.*\[\(.*\)\]/\1/' | sort -u)
[ -n "$names" ] || { echo "FAIL: no regions in $main" >&2; exit 1; }
for name in $names; do
  region "$name" >"$work/code"
  excerpt "$name" >"$work/doc"
  if [ ! -s "$work/doc" ]; then
    echo "FAIL: the guide does not quote the region '$name'" >&2
    status=1
  elif ! diff -u "$work/code" "$work/doc" >&2; then
    echo "FAIL: the guide's excerpt '$name' differs from main.cpp (above: - main.cpp, + guide)" >&2
    status=1
  fi
done
for name in $(grep -o '^<!-- excerpt: [a-z-]* -->' "$guide" | awk '{ print $3 }'); do
  grep -q "// \[$name\]" "$main" || { echo "FAIL: the guide quotes '$name', which main.cpp lacks" >&2; status=1; }
done
[ $status -eq 0 ] && echo "PASS: $(echo $names | wc -w) excerpts"
exit $status
