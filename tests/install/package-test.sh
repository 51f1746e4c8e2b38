#!/usr/bin/env bash
# Builds the Debian package once from the release preset (only the targets it
# holds, plus the backup builder), checks it with lintian, installs it into this
# machine with apt, uses the installed commands as a person would, then removes
# and purges it and checks that no file of it is left. Needs root (CI runs as
# root). The build tree of the tests is not touched: everything is built in
# build/release, and the commands run in a private home.
# Usage: tests/install/package-test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "installs into the machine: run as root"

work="$(mktemp -d "${TMPDIR:-/tmp}/fq-package-XXXXXX")"
installed=""
cleanup() {
  # A failed run leaves nothing installed.
  if [ -n "$installed" ]; then apt-get purge -y -qq fernquill >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

repo="$PWD"
build=build/release
jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target fernquill fernquill-cli tool fq-mkbackup man-pages package-changelog
rm -f "$build"/fernquill_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/fernquill_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single fernquill_*.deb in $build"
deb="${debs[0]}"
[[ "$(basename "$deb")" =~ ^fernquill_[0-9]+\.[0-9]+\.[0-9]+_[a-z0-9]+\.deb$ ]] || fail "unexpected name $deb"
echo "package: $deb"

echo "lintian:"
lintian --fail-on error -I "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >"$work/apt-install.log" 2>&1 ||
  { cat "$work/apt-install.log" >&2; fail "apt-get install"; }
installed=yes
# What the package put into the machine, files and links apart from folders.
dpkg -L fernquill | while IFS= read -r path; do
  if [ ! -d "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done >"$work/files"
[ "$(wc -l <"$work/files")" -ge 10 ] || fail "dpkg -L fernquill lists too few files"

# The integration files are where the desktop, man and bash find them, and valid.
desktop=/usr/share/applications/fernquill.desktop
desktop-file-validate "$desktop" || fail "$desktop is not valid"
metainfo=(/usr/share/metainfo/*.metainfo.xml)
grep -l fernquill.desktop "${metainfo[@]}" >/dev/null || fail "no metainfo names the desktop entry"
appstreamcli validate --no-net "$(grep -l fernquill.desktop "${metainfo[@]}")" >/dev/null || fail "metainfo not valid"
[ -f /usr/share/icons/hicolor/scalable/apps/fernquill.svg ] || fail "no icon"
[ -f /usr/share/doc/fernquill/copyright ] || fail "no copyright file"
if grep -rqs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/; then
  # dpkg on this machine is told to leave manual pages out (minimal images).
  dpkg-deb -c "$deb" | grep -q 'usr/share/man/man1/fernquill-cli.1.gz' || fail "no manual page in the package"
  echo "SKIP man -w: this machine's dpkg leaves manual pages out"
else
  man -w fernquill-cli >/dev/null || fail "man -w fernquill-cli"
  man -w fernquill >/dev/null || fail "man -w fernquill"
fi
# The loader answers 124 ("complete again") when it has loaded a completion.
bash -c 'source /usr/share/bash-completion/bash_completion; _completion_loader fernquill-cli;
  complete -p fernquill-cli' | grep -q _fernquill_cli || fail "bash does not complete fernquill-cli"

# The installed commands, from PATH, in a private home, on a builder-made backup.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME" && cd "$work"
root="$work/backups"
"$repo/$build/bin/fq-mkbackup" --demo "$root/demo-udid" >/dev/null
[ "$(command -v fernquill-cli)" = /usr/bin/fernquill-cli ] || fail "fernquill-cli is not /usr/bin/fernquill-cli"
fernquill-cli --version | grep -Eq '^fernquill-cli [0-9]+\.[0-9]+\.[0-9]+$' || fail "fernquill-cli --version"
version="$(fernquill-cli --version | cut -d' ' -f2)"
[[ "$(basename "$deb")" == "fernquill_${version}_"* ]] || fail "the package's version is not the program's $version"
fernquill-cli list --root "$root" | grep -qF "$root/demo-udid" || fail "fernquill-cli list --root shows no backup"
fernquill-cli scan "$root/demo-udid" --quiet >"$work/scan.txt" || fail "fernquill-cli scan"
grep -q Messages "$work/scan.txt" || fail "the scan lists no Messages"
fernquill-cli recover "$root/demo-udid" --out "$work/out" --quiet >/dev/null || fail "fernquill-cli recover"
find "$work/out" -name index.html | grep -q . || fail "recover wrote no index page"
find "$work/out" -name Contacts.html | grep -q . || fail "recover wrote no contacts report"
env -u DISPLAY -u WAYLAND_DISPLAY fernquill --version | grep -qx "fernquill $version" ||
  fail "fernquill --version without a display"
env -u DISPLAY -u WAYLAND_DISPLAY fernquill --help | grep -q '^Usage: fernquill' || fail "fernquill --help"
cd "$repo"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq fernquill >/dev/null
# A package without configuration files is gone after remove; apt knows no
# fernquill to purge then, so purge only what dpkg still lists.
if dpkg-query -W fernquill >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq fernquill >/dev/null
fi
dpkg-query -W fernquill >/dev/null 2>&1 && fail "dpkg still lists fernquill after remove and purge"
installed=""
left=0
while IFS= read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path" >&2
    left=1
  fi
done <"$work/files"
[ "$left" -eq 0 ] || fail "apt-get remove left files of the package"
[ ! -e /usr/lib/fernquill ] || fail "/usr/lib/fernquill is left behind"
echo "package built, checked, installed, used and removed: ok ($(wc -l <"$work/files") files)"
