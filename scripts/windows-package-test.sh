#!/usr/bin/env bash
# Checks the zips that scripts/build-windows leaves:
#   scripts/windows-package-test.sh [OUTDIR]      default: build-windows
# Each add-dhl-docs-VERSION-windows-ARCH.zip holds the three programs, LICENSE
# as in the repository, and a README.txt whose title and text name VERSION
# and ARCH and whose checksum commands name the zip itself; VERSION is the
# project's; each program's version resource names its makers and its
# licence, and its manifest long paths. Exits 0 when all hold, 1 otherwise,
# 77 when there are no zips.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-windows}")
shopt -s nullglob
zips=("$out"/add-dhl-docs-*-windows-*.zip)
[ ${#zips[@]} -gt 0 ] || { echo "windows-package-test: skipped: no zips in $out (scripts/build-windows)"; exit 77; }
version=$(sed -n 's/^project(.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d /tmp/windows-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "windows-package-test: FAIL: $(basename "$zip"): $*" >&2; failures=$((failures + 1)); }
for zip in "${zips[@]}"; do
  name=$(basename "$zip" .zip)
  zip_version=${name#add-dhl-docs-}
  zip_version=${zip_version%-windows-*}
  arch=${name##*-windows-}
  [ "$zip_version" = "$version" ] || fail "the zip's version is $zip_version, the project's $version"
  rm -rf "${work:?}"/*
  unzip -q -o "$zip" -d "$work"
  for file in add-dhl-docs.exe add-dhl-docs-cli.exe jet4.exe README.txt LICENSE; do
    [ -f "$work/$file" ] || fail "no $file"
  done
  [ ! -f "$work/LICENSE" ] || tr -d "\r" <"$work/LICENSE" | cmp -s - LICENSE || fail "its LICENSE is not the repository's"
  readme=$(tr -d '\r' <"$work/README.txt")
  head -1 <<<"$readme" | grep -qxF "add-dhl-docs $zip_version for Windows $arch" || fail "README.txt's title: $(head -1 <<<"$readme")"
  tr "\n" " " <<<"$readme" | grep -qF "version $zip_version of the programs, for" || fail "README.txt names no version $zip_version in its text"
  for command in "certutil -hashfile $name.zip SHA256" "Get-FileHash $name.zip -Algorithm SHA256"; do
    grep -qxF "  $command" <<<"$readme" || fail "README.txt lacks '$command'"
  done
  other=$([ "$arch" = x64 ] && echo x86 || echo x64)
  grep -q -- "-windows-$other.zip" <<<"$readme" && fail "README.txt names the $other zip"
  grep -q "@[A-Z_]*@\|VERSION" <<<"$readme" && fail "README.txt keeps a placeholder"
  grep -q "Parcelon.mdb-journal" <<<"$readme" || fail "README.txt does not tell what the journal is"
  for exe in add-dhl-docs add-dhl-docs-cli jet4; do
    [ -f "$work/$exe.exe" ] || continue
    resources=$(strings -el -n 3 "$work/$exe.exe")
    grep -qx "add-dhl-docs contributors" <<<"$resources" || fail "$exe.exe: no CompanyName"
    grep -q "^Copyright (c) the add-dhl-docs contributors" <<<"$resources" || fail "$exe.exe: no LegalCopyright"
    grep -q "<longPathAware[^>]*>true</longPathAware>" <<<"$(strings "$work/$exe.exe")" || fail "$exe.exe: no longPathAware"
  done
done
echo "windows-package-test: ${#zips[@]} zips, $failures failures"
[ "$failures" -eq 0 ]
