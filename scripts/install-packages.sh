#!/usr/bin/env bash
# install-packages.sh PACKAGE...: installs the Debian packages of the list
# that are not installed yet. A name without an architecture means the
# machine's own (or an architecture-independent package): an installed copy
# for another architecture, such as an :i386 library, does not count. Run as
# root, or it prints the command to run and fails.
set -euo pipefail

native=$(dpkg --print-architecture)
# is_installed NAME[:ARCH]: true when that package is installed for that
# architecture (the machine's own or "all" when none is named).
is_installed() {
  local name=${1%%:*} arch= want ok state pkgarch
  [[ $1 == *:* ]] && arch=${1#*:}
  # Every installed copy is looked at: a name can be installed for several
  # architectures at once.
  while read -r want ok state pkgarch; do
    # The first word is the wanted state: a held package ("hold ok
    # installed") is installed as much as any other.
    [ "$ok $state" = "ok installed" ] || continue
    if [ -n "$arch" ]; then
      [ "$pkgarch" != "$arch" ] || return 0
    elif [ "$pkgarch" = "$native" ] || [ "$pkgarch" = all ]; then
      return 0
    fi
  done < <(dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null)
  return 1
}

missing=()
foreign=0
for p in "$@"; do
  if ! is_installed "$p"; then
    missing+=("$p")
    [[ $p == *:* ]] && foreign=1
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages; install them as root with:" >&2
  [ $foreign -eq 1 ] && echo "  dpkg --add-architecture i386 && apt-get update" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ $foreign -eq 1 ]; then
  for p in "${missing[@]}"; do
    [[ $p == *:* ]] || continue
    a=${p#*:}
    dpkg --print-foreign-architectures | grep -qx "$a" || dpkg --add-architecture "$a"
  done
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
