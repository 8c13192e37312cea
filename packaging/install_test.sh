#!/usr/bin/env bash
# The Debian package as a cafe installs it: apt installs the .deb on this
# machine, the installed dunor makes a demo cafe in a temporary folder and
# checks its tables, and the installed garc starts there under Xvfb until its
# hall map shows. Then the package goes again, with whatever apt brought in
# for it, so the machine is left as it was found; a machine where garc is
# already installed is left alone. First of all, Debian's own checker must
# find nothing to say of the package: no error, no warning.
#
#   packaging/install_test.sh build/garc_0.1.0_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
source_tree=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt_get() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=600 "$@"; }
installed_packages() {
  dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' | awk '$1 == "installed" { print $2 }' | sort
}
fail() {
  echo "FAIL install test: $*" >&2
  exit 1
}

lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
  fail "lintian finds fault with the package"

if dpkg-query -W -f='${db:Status-Status}' garc 2>/dev/null | grep -qx installed; then
  echo "install test skipped: garc is already installed here, and a test does not replace a cafe's programs"
  exit 0
fi

work=$(mktemp -d)
installed_packages > "$work/before"
remove_package() {
  local added
  added=$(installed_packages | comm -13 "$work/before" -)
  [ -z "$added" ] || apt_get purge $added > "$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; return 1; }
}
cleanup() {
  local rc=$?
  remove_package || rc=1
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

apt_get install --no-install-recommends "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt could not install $deb"; }

for f in /usr/bin/garc /usr/bin/garcadmin /usr/bin/dunor /usr/share/man/man1/dunor.1.gz /usr/share/icons/hicolor/scalable/apps/garc.svg \
  /usr/share/garc/demo/menu.d /usr/share/garc/templates/check.frf; do
  [ -s "$f" ] || fail "the package has no $f"
done
desktop-file-validate /usr/share/applications/garc*.desktop || fail "a desktop entry is invalid"
for program in /usr/bin/garc /usr/bin/garcadmin /usr/bin/dunor; do
  ! grep -qF "$source_tree" "$program" || fail "$program holds a path of the source tree"
done

cd "$work"
/usr/bin/dunor init cafe --demo | grep -qx "created 9 tables and 3 templates in cafe" || fail "dunor init --demo"
cd cafe
for table in menu.d:14 group.d:6 calc.d:9 cat.d:8 post.d:8 garc.d:3 zal.d:0 smena.d:0 oper.d:42; do
  out=$(/usr/bin/dunor check "${table%:*}") || fail "dunor check ${table%:*}: $out"
  [[ $out == "ok: ${table#*:} records, "* ]] || fail "dunor check ${table%:*}: $out"
done
for t in zakkuh.frf check.frf dayrep.frf; do
  cmp -s "$t" "/usr/share/garc/templates/$t" || fail "dunor init wrote $t unlike /usr/share/garc/templates/$t"
done

# The main window, with its tables open: the hall map's size, and the folder's
# single-instance lock held. An error box would bear the same title.
timeout 120 xvfb-run -a -s "-screen 0 800x700x24" bash -c '
  /usr/bin/garc > garc.log 2>&1 & pid=$!
  trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null" EXIT
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^Кафе \"Лотан\"$" | head -1)
  [ -n "$window" ] || { echo "no window of garc came up"; cat garc.log; exit 1; }
  xdotool getwindowgeometry "$window" | grep -q "Geometry: 448x576" ||
    { echo "garc showed another window:"; xdotool getwindowgeometry "$window"; cat garc.log; exit 1; }
  ! flock -n Davudoru.lock true || { echo "garc does not hold its lock"; exit 1; }
' || fail "the installed garc did not show its hall map"

cd /
remove_package || fail "apt could not remove the package"
[ ! -e /usr/bin/garc ] || fail "/usr/bin/garc is still there"
installed_packages | cmp -s "$work/before" - || fail "the installed packages differ from before the test"
echo "install test passed in $((SECONDS - started)) s: $(basename "$deb"), $(stat -c %s "$deb") bytes"
