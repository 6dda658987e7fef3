#!/usr/bin/env bash
# The Debian package as Debian's tools look at it, made from a normal build with cpack: the
# copyright file (machine-readable) and the changelog that policy asks of every package, a
# Maintainer of the form "Name <address>", an extended description that fits 80 columns, and a
# manual page whose synopsis names every format the program takes. Where lintian is installed,
# it must find no error and no warning either.
#
#   tests/check_package.sh BUILD_FOLDER VELMORA
set -euo pipefail
build=$1
velmora=$2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/velmora_*.deb)
dpkg-deb -x "$deb" "$work/root"
# Where the package puts its shared files, found in the unpacked package: the folder that holds
# its documentation folder.
share=$(find "$work/root" -type d -path '*/share/doc/velmora' -printf '%h\n' | head -1)
share=${share%/doc}
[ -n "$share" ] || fail "the package has no documentation folder"
doc=$share/doc/velmora
failures=0
problem() { echo "FAIL: $*"; failures=$((failures + 1)); }

maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<\>@]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] || problem "Maintainer is '$maintainer', not 'Name <address>'"

long=$(dpkg-deb -f "$deb" Description | tail -n +2 | awk 'length > 80')
[ -z "$long" ] || problem "extended description lines longer than 80 columns: $long"

if [ -f "$doc/copyright" ]; then
    head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
        problem "the copyright file is not in the machine-readable format"
    grep -q '^Files: \*$' "$doc/copyright" || problem "the copyright file has no paragraph for every file"
else
    problem "the package has no copyright file in its doc folder"
fi

if [ -f "$doc/changelog.gz" ]; then
    gzip -t "$doc/changelog.gz" || problem "changelog.gz is not gzip"
    # gzip -n leaves the time out (bytes 4..7), so the same changelog always gives the same bytes.
    [ "$(od -An -tu4 -j4 -N4 "$doc/changelog.gz" | tr -d ' ')" = 0 ] || problem "changelog.gz holds a time stamp"
    version=$(dpkg-deb -f "$deb" Version)
    zcat "$doc/changelog.gz" | head -1 | grep -q "^velmora ($version) " ||
        problem "the changelog does not begin with version $version"
else
    problem "the package has no changelog.gz in its doc folder"
fi

# The formats that the program's help names, against those of the manual page's synopsis.
formats=$("$velmora" render --help | sed -n 's/^ *--format F *//p' | sed 's/;.*//' | grep -o -E '\b(wav|flac|mp4|mkv)[0-9a-z]*\b' | sort -u)
synopsis=$(zcat "$share/man/man1/velmora.1.gz" | sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' |
    grep -A1 -- '\\-\\-format' | tail -1 | grep -o -E '\b(wav|flac|mp4|mkv)[0-9a-z]*\b' | sort -u)
[ -n "$formats" ] || problem "the program's help names no format"
[ "$formats" = "$synopsis" ] || problem "the manual's synopsis names the formats '$(echo $synopsis)', the program takes '$(echo $formats)'"

if command -v lintian >/dev/null; then
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
        { grep -v 'root privileges' "$work/lintian.txt"; problem "lintian finds errors or warnings"; }
else
    echo "lintian is not installed: only the checks above"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $(basename "$deb")"
