#!/usr/bin/env bash
# JUCE's GUI module is compiled from a patched copy (cmake/juce_gui/). A JUCE that a patch does not
# fit must still build: configured against one whose windowing file has moved on, the build leaves
# that patch out with one warning naming it and compiles that file as shipped, the other patches
# still in. Configuring again touches no file of the copy, so nothing is compiled again for it.
#
#   check_juce_patches.sh JUCE_MODULES_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
juce_modules=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

configure()
{
    cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DJUCE_MODULES_DIR="$work/modules" \
        >"$work/configure.txt" 2>&1 || { cat "$work/configure.txt"; fail "configuring failed"; }
}

# As shipped, with Unix line ends, as the patches are written.
shipped() { tr -d '\r' <"$work/modules/$1"; }

mkdir "$work/modules"
cp -r "$juce_modules/juce_gui_basics" "$work/modules/"
windowing=juce_gui_basics/native/juce_linux_Windowing.cpp
# A line the idle-timer patch changes, as a newer JUCE might have it.
sed -i 's|repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));|& // moved on|' \
    "$work/modules/$windowing"
grep -q "moved on" "$work/modules/$windowing" || fail "this JUCE's $windowing lacks the line the patch changes"

configure
copy=$work/build/juce_gui/patched
warnings=$(grep -c "does not fit" "$work/configure.txt" || true)
[ "$warnings" -eq 1 ] || { cat "$work/configure.txt"; fail "$warnings warnings of a patch that does not fit, not 1"; }
# CMake folds a warning's lines.
tr -s '\n ' '  ' <"$work/configure.txt" |
    grep -q "linux-window-timer-only-while-painting.patch does not fit the JUCE in $work/modules;" ||
    { cat "$work/configure.txt"; fail "the warning does not name the patch and the JUCE"; }
cmp -s <(shipped "$windowing") "$copy/$windowing" || fail "$windowing is not compiled as shipped"
for patched in juce_gui_basics/juce_gui_basics.cpp juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp; do
    ! cmp -s <(shipped "$patched") "$copy/$patched" || fail "$patched lost its patch"
done
echo "a patch that does not fit: one warning, its file as shipped, the other two patched"

touch "$work/configured"
configure
changed=$(find "$copy" -newer "$work/configured")
[ -z "$changed" ] || fail "configuring again rewrote files of the copy: $changed"
echo "configuring again: no file of the copy touched"
echo "PASS"
