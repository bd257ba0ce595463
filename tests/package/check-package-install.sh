#!/usr/bin/env bash
# Makes the Debian package from this build, installs it with dpkg -i, checks that the installed
# renderer runs and that LV2 hosts find the plug-in where it was installed, removes it with
# dpkg -r and checks that the machine holds the same files as before. It changes the machine, so
# it runs only as root (as CI does, on a machine of its own) and never where the package is
# already installed; otherwise it is skipped.
#
# Usage: check-package-install.sh CPACK CPACK_CONFIG PACKAGE_FILE LV2INFO LV2_URI
set -euo pipefail

cpack=$1 config=$2 package_file=$3 lv2info=$4 lv2_uri=$5
package=solvane-plate-reverb
skipped=77

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: installing a package needs root, and these tests run as $(id -un)"
    exit $skipped
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    echo "skipped: $package is installed on this machine, and this test leaves it alone"
    exit $skipped
fi

work=$(mktemp -d)
installed=false
cleanup() {
    if $installed; then
        dpkg -r "$package" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/check-script.sh"

"$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || fail "cpack failed"
deb="$work/out/$package_file"
[[ -f $deb ]] || fail "cpack did not make $package_file"

# The folders the package installs into, as they are before; some may not exist yet.
folders=(/usr/bin /usr/lib/vst3 /usr/lib/lv2 /usr/share/applications /usr/share/icons/hicolor
    /usr/share/man/man1 /usr/share/doc)
list_files() { { find "${folders[@]}" 2>/dev/null || true; } | sort; }
list_files >"$work/before"

installed=true
dpkg -i "$deb" || fail "dpkg -i failed"
echo "== installed"
while read -r path; do
    [[ -e $path ]] || fail "dpkg lists $path, which is not there"
done < <(dpkg -L "$package")
/usr/bin/solvane-render --help >/dev/null || fail "the installed solvane-render does not run"
LV2_PATH=/usr/lib/lv2 "$lv2info" "$lv2_uri" >"$work/lv2info.txt" || fail "lv2info does not find $lv2_uri in /usr/lib/lv2"
grep -q "Solvane Plate Reverb" "$work/lv2info.txt" || fail "lv2info does not show the plug-in's name"
echo "lv2info finds $lv2_uri in /usr/lib/lv2"

dpkg -r "$package" || fail "dpkg -r failed"
installed=false
echo "== removed"
status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || echo not-installed)
[[ $status == not-installed || $status == config-files ]] || fail "dpkg still holds $package as $status"
list_files >"$work/after"
diff "$work/before" "$work/after" || fail "removing the package left the machine with other files than before"
echo "removing it left the same files as before in ${folders[*]}"
