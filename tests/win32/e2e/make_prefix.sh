#!/usr/bin/env bash
# Boots the Wine prefix that every end-to-end test copies: the virtual desktop ("shell", 1024x768),
# no crash dialog, and stand-in handlers for the address schemes the About box hands to the shell
# (Driver.exe logs each address to C:\e2e-urls.log). Booting takes 10-15 s; a template made by the
# same Wine, driver and script is kept.
# Usage: make_prefix.sh TEMPLATE_DIR DRIVER_EXE
set -euo pipefail
template=$1
driver=$2

stamp="$(wine --version) $(realpath "$driver") $(sha256sum "$0" | cut -c1-16)"
if [ -f "$template/stamp" ] && [ "$(cat "$template/stamp")" = "$stamp" ] && [ -d "$template/prefix" ]; then
    echo "prefix template up to date"
    exit 0
fi

rm -rf "$template"
mkdir -p "$template/home"
export HOME="$template/home" WINEPREFIX="$template/prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
cleanup() { wineserver -k >/dev/null 2>&1 || true; }
trap cleanup EXIT

wine wineboot --init >"$template/boot.log" 2>&1 </dev/null

# A Unix path as the prefix sees it (drive Z: is /), and a text in a .reg file's quotes.
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
regstr() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
handler=$(regstr "\"$(winpath "$driver")\" log-url C:\\e2e-urls.log \"%1\"")
{
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="shell"\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"shell"="1024x768"\r\n\r\n'
    for scheme in http https ftp mailto; do
        printf '[HKEY_CLASSES_ROOT\\%s]\r\n@="URL:%s"\r\n"URL Protocol"=""\r\n\r\n' "$scheme" "$scheme"
        printf '[HKEY_CLASSES_ROOT\\%s\\shell\\open\\command]\r\n@="%s"\r\n\r\n' "$scheme" "$handler"
    done
} >"$template/setup.reg"
wine reg import "$(winpath "$template/setup.reg")" >"$template/reg.log" 2>&1 </dev/null
wineserver -w
echo "$stamp" >"$template/stamp"
echo "prefix template ready"
