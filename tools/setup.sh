#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian 12.
# fonts-dejavu-core gives the panel the face its reference pictures
# (tests/golden/) were drawn with; without it the captions would be drawn
# with whatever face the machine has, and every frame would differ.
# qtbase5-private-dev gives the accessibility helpers' test the platform
# interface it builds an offscreen platform with accessibility on from.
# The scripts' lint, run by tools/test.sh, is the shellcheck package.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"

packages=(
    build-essential cmake python3
    qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtdeclarative5-dev-tools
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls
    qml-module-qtquick-dialogs qml-module-qtquick-layouts qml-module-qtquick-privatewidgets
    qml-module-qt-labs-folderlistmodel qml-module-qt-labs-settings qml-module-qtqml-models2
    qml-module-qttest
    fonts-dejavu-core
    clang-14 libclang-rt-14-dev
    xvfb xdotool dbus at-spi2-core python3-pyatspi
    shellcheck
)

lib_install "${packages[@]}"
