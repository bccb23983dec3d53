#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -e
PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libstemmer-dev libsqlite3-dev qt6-base-dev qt6-multimedia-dev qt6-translations-l10n fonts-liberation poppler-utils libqt6svg6 qt6-qpa-plugins desktop-file-utils shared-mime-info dpkg-dev fakeroot file xvfb xauth xdotool x11-utils openbox locales libxcb1-dev lintian"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
