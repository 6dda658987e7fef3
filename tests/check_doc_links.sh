#!/usr/bin/env bash
# The manual is spread over README.md and the pages in docs/, which link to each other, to the
# picture and to files of the repository. A page moved or renamed, or a heading reworded, breaks
# those links without a sound; here every relative link must reach a file that exists, and a link
# to a heading (page.md#heading) a heading of that page.
set -euo pipefail
cd "$(dirname "$0")/.."

# The anchor a heading gets where Markdown is shown: lower case, punctuation dropped, spaces as
# hyphens.
anchors() {
    sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr '[:upper:]' '[:lower:]' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}

pages=(README.md docs/*.md tests/README.md examples/*/README.md)
failures=0
links=0
for page in "${pages[@]}"; do
    [ -f "$page" ] || continue
    dir=$(dirname "$page")
    while IFS= read -r link; do
        target=${link#](}
        target=${target%)}
        case $target in http://* | https://* | mailto:*) continue ;; esac
        links=$((links + 1))
        file=${target%%#*}
        anchor=
        [[ $target == *#* ]] && anchor=${target#*#}
        path=$page
        if [ -n "$file" ]; then
            path=$dir/$file
            if [ ! -e "$path" ]; then
                echo "$page links to $target, but $path does not exist"
                failures=$((failures + 1))
                continue
            fi
        fi
        if [ -n "$anchor" ] && ! anchors "$path" | grep -qxF -- "$anchor"; then
            echo "$page links to $target, but $path has no heading that makes #$anchor"
            failures=$((failures + 1))
        fi
    done < <(grep -oE '\]\([^) ]+\)' "$page" || true)
done

[ "$links" -gt 0 ] || { echo "FAIL: no links found in ${pages[*]}"; exit 1; }
[ "$failures" -eq 0 ] || { echo "FAIL: $failures broken link(s)"; exit 1; }
echo "PASS: all $links relative links of the manual reach their files and headings"
