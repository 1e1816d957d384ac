#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the program need and is missing;
# given package names, installs those of them that are missing instead.
#   scripts/install-deps.sh                  # everything the project needs
#   scripts/install-deps.sh clang-14 cmake   # only these
set -euo pipefail

packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(
    g++ cmake make pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libxml2-dev libxml2-utils
    zlib1g-dev libbz2-dev liblzma-dev libzstd-dev  # compressed inputs
    gzip bzip2 xz-utils zstd  # the tests make compressed inputs with the usual tools
    fonts-liberation
    adwaita-qt6  # a style that paints its own label colours, for the window's contrast test
    xvfb xauth
    librsvg2-bin  # renders the icon sizes at build time
    # scripts/check-install.sh: validators, the Debian package and its lint
    desktop-file-utils appstream man-db groff-base dpkg-dev file lintian bash-completion zsh fish strace
    shared-mime-info  # the types the menu entry claims
    parallel  # scripts/check-parallel.sh
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
