#!/usr/bin/env bash
# Checks Holmvale's install rules and Debian package as a user and the
# distribution see them:
#   1. a fresh install under a DESTDIR puts every file in its place; the
#      desktop entry and the AppStream metadata validate; the installed
#      programs find their own files there (hvtool its Qt helper, holmvale
#      its help file and holmvale-setup the files it copies, under Xvfb);
#   2. lintian finds no error in the package;
#   3. as root: dpkg installs the package; the desktop entry's Exec line
#      starts holmvale under Xvfb and Help > Contents opens the installed
#      help file; holmvale-setup installs a copy whose menu item shows the
#      installed icon; man finds every page; dpkg -r removes every file the
#      package installed. Without root these steps are skipped, and said so.
# The programs run as an unprivileged user (nobody) when the check runs as
# root. Usage: tests/package/check_package.sh [BUILD_DIR]  (default build,
# holding the package scripts/package.sh made).
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
build=${1:-build}
here=tests/package

passed=0 failed=0 skipped=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }
skip() { skipped=$((skipped + 1)); echo "skipped: $1"; }
check() {
  local what=$1
  shift
  local out
  if out=$("$@" 2>&1); then pass "$what"; else fail "$what"; printf '%s\n' "$out" | sed 's/^/  /'; fi
}
finish() {
  echo "package: $passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ]
  exit
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Everything the unprivileged user runs or reads lies in here.
chmod 755 "$work"
cp "$here/program_on_display.sh" "$here/help_opens.sh" "$here/setup_installs.sh" "$work/"

as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
# Runs a command line on a fresh X display, as the user.
on_display() { "${as_user[@]}" xvfb-run -a -s "-screen 0 1024x768x24" "$@"; }
# A new directory the user may write in, for holmvale-setup to install into.
user_directory() {
  mkdir -p "$1"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$1"
  return 0
}

installed_files=(
  bin/holmvale bin/holmvale-setup bin/hvtool
  share/holmvale/Holmvale.hlp
  share/applications/holmvale.desktop
  share/bash-completion/completions/hvtool
  share/icons/hicolor/scalable/apps/holmvale.svg
  share/man/man1/holmvale.1.gz share/man/man1/holmvale-setup.1.gz share/man/man1/hvtool.1.gz
  share/doc/holmvale/copyright share/doc/holmvale/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  installed_files+=("share/icons/hicolor/${size}x${size}/apps/holmvale.png")
done

all_present() {
  local root=$1 f missing=0
  for f in "${installed_files[@]}"; do
    [ -f "$root/$f" ] || { echo "missing: $root/$f"; missing=1; }
  done
  compgen -G "$root/share/metainfo/*.metainfo.xml" >/dev/null || { echo "no metainfo"; missing=1; }
  return "$missing"
}
png_of_size() { file "$1" | grep -q "PNG image data, $2 x $2,"; }

# ---- 1. A fresh install under a DESTDIR.
dest=$work/dest
if ! DESTDIR=$dest cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  fail "cmake --install"
  sed 's/^/  /' "$work/install.log"
  finish
fi
chmod -R a+rX "$dest"
prefix=$dest/usr
check "every file is installed" all_present "$prefix"
for size in 16 48 256; do
  check "the ${size}px icon is a ${size}x${size} PNG" png_of_size "$prefix/share/icons/hicolor/${size}x${size}/apps/holmvale.png" "$size"
done
check "desktop-file-validate" desktop-file-validate "$prefix/share/applications/holmvale.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml
printf 'hello' >"$work/five-bytes"
check "the installed hvtool runs its Qt verbs through its helper" \
  bash -c '[ "$("$1" size "$2")" = 5 ]' _ "$prefix/bin/hvtool" "$work/five-bytes"
check "the installed holmvale finds its help file in share/holmvale" on_display bash "$work/help_opens.sh" "$prefix/bin/holmvale"
user_directory "$work/setup-dest"
check "the installed holmvale-setup installs from share/holmvale, its menu item with the installed icon" \
  on_display env XDG_DATA_DIRS="$prefix/share:/usr/share" bash "$work/setup_installs.sh" "$work/setup-dest/holmvale" holmvale "$prefix/bin/holmvale-setup"

# ---- 2. lintian.
deb=$(ls "$build"/holmvale_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  fail "no package in $build (scripts/package.sh makes it)"
  finish
fi
check "lintian finds no error" lintian --fail-on error "$deb"

# ---- 3. Installed and removed by dpkg.
if [ "$(id -u)" -ne 0 ]; then
  skip "dpkg -i, the installed program and dpkg -r need root"
  finish
fi
if dpkg-query -W -f='${Status}' holmvale 2>/dev/null | grep -q "install ok installed"; then
  skip "holmvale is installed already: it is left as it is"
  finish
fi
check "dpkg -i" dpkg -i "$deb"
dpkg -L holmvale >"$work/files" 2>/dev/null
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/holmvale.desktop)
read -ra exec_argv <<<"$exec_line"
check "the desktop entry's Exec line ($exec_line) starts holmvale, whose help opens" \
  on_display bash "$work/help_opens.sh" "${exec_argv[@]}"
check "the help file is the installed one" test -f /usr/share/holmvale/Holmvale.hlp
user_directory "$work/setup-from-package"
check "holmvale-setup installs from the package, its menu item with the installed icon" \
  on_display env XDG_DATA_DIRS=/usr/local/share:/usr/share bash "$work/setup_installs.sh" "$work/setup-from-package/holmvale" holmvale holmvale-setup
for page in holmvale holmvale-setup hvtool; do
  check "man -w $page" bash -c '[ "$(man -w "$1")" = "/usr/share/man/man1/$1.1.gz" ]' _ "$page"
done
check "hvtool is on the PATH" bash -c '[ "$(command -v hvtool)" = /usr/bin/hvtool ]'

check "dpkg -r" dpkg -r holmvale
# What dpkg -L listed and is still there: a directory another package
# still holds stays, anything else is left behind.
left_behind() {
  local path status=0
  while read -r path; do
    [ -e "$path" ] || continue
    [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue
    echo "left: $path"
    status=1
  done <"$work/files"
  return "$status"
}
check "dpkg -r removes every file it installed" left_behind
finish
