#!/usr/bin/env bash
# Fails when a subsystem library uses a symbol that only a library it may not use defines: a reach up or sideways
# that the link line alone would let through.
#
# Usage: layer_rule.sh RULES
# Each line of RULES: a subsystem's name, its library file, then every subsystem it may use (directly or through
# another). Only strong definitions count: inline functions and templates are defined wherever they are used.
set -euo pipefail
rules=$1
[ -s "$rules" ] || { echo "layer_rule: no rules in '$rules'" >&2; exit 2; }

symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT
while read -r name file _; do
    [ -f "$file" ] || { echo "layer_rule: no library '$file' for $name" >&2; exit 2; }
    nm -g --defined-only "$file" | awk -v lib="$name" 'NF == 3 && $2 ~ /^[TDBRGS]$/ { print "D", lib, $3 }'
    nm -g --undefined-only "$file" | awk -v lib="$name" '$1 == "U" { print "U", lib, $2 }'
done <"$rules" >"$symbols"

violations=$(awk '
    FNR == NR { allowed[$1 " " $1] = 1; for (i = 3; i <= NF; i++) allowed[$1 " " $i] = 1; next }
    $1 == "D" { defined_in[$3] = $2; next }
    $1 == "U" { user[++n] = $2; symbol[n] = $3 }
    END {
        for (i = 1; i <= n; i++) {
            owner = defined_in[symbol[i]]
            if (owner != "" && !((user[i] " " owner) in allowed)) print user[i] " uses " owner ": " symbol[i]
        }
    }' "$rules" "$symbols" | sort -u)

if [ -n "$violations" ]; then
    echo "These libraries reach into a subsystem they may not use (the root CMakeLists.txt names what each may use):"
    if command -v c++filt >/dev/null; then c++filt <<<"$violations"; else echo "$violations"; fi
    exit 1
fi
echo "layer rule: $(wc -l <"$rules") libraries, every use within its layers"
