#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages; does nothing when all is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  zlib1g-dev libdeflate-dev
  # the builder reads pages with an HTML5 parser
  libgumbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip
  # the viewer: Qt Widgets with the web engine, and Xvfb to run it without a display
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  # the print preview shows the engine's PDF of the page
  qt6-pdf-dev
  libgl1-mesa-dri fonts-dejavu-core xvfb xauth
  # a window manager and the X tools, for the test of the window's frame under a real desktop
  openbox x11-utils
  clang libclang-rt-14-dev
  # the builder's Debian package (cpack: dpkg-shlibdeps, file) and the check of its manual page
  dpkg-dev file groff-base man-db
  # the reader's package: its icons drawn from the SVG, and the checks of what it installs on a
  # desktop (lintian, the desktop entry, the AppStream description, the MIME database)
  librsvg2-bin lintian desktop-file-utils appstream shared-mime-info xdg-utils libglib2.0-bin
  # portable books: the launcher links liblzma statically; their test makes a Debian root
  liblzma-dev debootstrap
  # the builder's import of EPUB (zip) and compiled HTML help; chmcmd makes the test's help file
  libzip-dev libchm-dev fp-utils
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
