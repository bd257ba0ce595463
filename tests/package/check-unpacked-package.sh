#!/usr/bin/env bash
# Makes the Debian package from this build as scripts/package does, has lintian check it, and
# unpacks it into a scratch folder with dpkg -x, which changes nothing on the machine. Then
# checks the unpacked files as a user meets them: the host tests load the unpacked VST3 and LV2
# plug-ins, the unpacked renderer renders the demo, its manual page covers every option that its
# --help lists, and the menu entry finds its program and its icons.
#
# Usage: check-unpacked-package.sh CPACK CPACK_CONFIG PACKAGE_FILE VERSION HOST_TESTS HOST_TEST_FILTER
set -euo pipefail

cpack=$1 config=$2 package_file=$3 version=$4 host_tests=$5 host_test_filter=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/check-script.sh"

"$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || fail "cpack failed"
deb="$work/out/$package_file"
[[ -f $deb ]] || fail "cpack did not make $package_file: $(ls "$work/out")"

echo "== lintian"
lintian --fail-on error --info "$deb" || fail "lintian found errors in the package"

# The control fields that dpkg and apt go by.
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == solvane-plate-reverb ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version is $(field Version), not the project's $version"
[[ $(field Section) == sound ]] || fail "Section is $(field Section)"
[[ $(field Maintainer) == "Quillorn <"* ]] || fail "Maintainer is $(field Maintainer)"
# dpkg-shlibdeps fills Depends from the libraries the binaries link; the X11 libraries JUCE loads
# at run time are named by hand.
for library in libc6 libstdc++6 libasound2 libflac libx11-6 libxrandr2; do
    grep -q "\b$library" <<<"$(field Depends)" || fail "Depends lacks $library: $(field Depends)"
done

root="$work/root"
dpkg -x "$deb" "$root"
echo "== unpacked into a scratch folder; the host tests load the unpacked plug-ins"
SOLVANE_VST3_BUNDLE="$root/usr/lib/vst3/Solvane Plate Reverb.vst3" \
    SOLVANE_LV2_BUNDLE="$root/usr/lib/lv2/Solvane Plate Reverb.lv2" \
    SOLVANE_LV2_BINARY="$root/usr/lib/lv2/Solvane Plate Reverb.lv2/libSolvane Plate Reverb.so" \
    "$host_tests" --gtest_filter="$host_test_filter" --gtest_brief=1 || fail "the unpacked plug-ins failed the host tests"

echo "== the unpacked renderer"
renderer="$root/usr/bin/solvane-render"
"$renderer" --list >"$work/list.txt" || fail "solvane-render --list failed"
grep -q "Classic Plate" "$work/list.txt" || fail "solvane-render --list shows no factory presets"
"$renderer" --output-dir "$work/demo" >/dev/null || fail "solvane-render could not render the demo"
for demo in solvane-demo-dry.wav solvane-demo-wet.wav; do
    [[ -s $work/demo/$demo ]] || fail "the demo render left no $demo"
done

# Every option that --help lists, in the manual page as man shows it.
manual=$(LC_ALL=C MANWIDTH=200 man -l "$root/usr/share/man/man1/solvane-render.1.gz" 2>&1)
options=$("$renderer" --help | grep -oE '^  -[^ ]*(, -[^ ]*)?' | tr -d ' ' | tr ',' '\n')
[[ -n $options ]] || fail "found no options in solvane-render --help"
for option in $options; do
    grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$manual" || fail "the manual page lacks $option"
done
echo "the manual page covers the $(wc -w <<<"$options") options of solvane-render --help"

# The menu entry's program and icon are in the package, each icon as large as its folder says.
desktop="$root/usr/share/applications/solvane-plate-reverb.desktop"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -x $root/usr/bin/$program ]] || fail "the menu entry runs $program, which the package lacks"
icons=("$root"/usr/share/icons/hicolor/*/apps/"$icon".png)
[[ -f ${icons[0]} ]] || fail "the package has no icon named $icon"
for file in "${icons[@]}"; do
    folder=$(basename "$(dirname "$(dirname "$file")")")
    size=$(identify -format '%wx%h' "$file")
    [[ $size == "$folder" ]] || fail "$file is $size"
done
echo "the menu entry runs $program with ${#icons[@]} sizes of its icon"
