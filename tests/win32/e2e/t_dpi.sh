#!/usr/bin/env bash
# The Properties picture (bitmap 159) follows the DPI as the dialog's units do: its own 130x210 pixels
# at 96 dots per inch, half as large again at 144 (150 %).
# cases: 96 144
set -euo pipefail
. "$(dirname "$0")/harness.sh"
dpi=$4

w_setup needs-program
w_start_desktop
w_driver reg-set 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$dpi" || w_fail "cannot set the DPI"
w_quad "$W_ROOT/a/a1.bmp"
w_settings "StartPath=REG_SZ:$(w_winpath "$W_ROOT/a")" Hour=REG_DWORD:1 Minute=REG_DWORD:0 AutoRun=REG_DWORD:0
w_run_program
w_tray "$W_WM_LBUTTONDBLCLK"
w_driver dialog Properties 60 || w_fail "no Properties dialog on the double click"
want="$((130 * dpi / 96))x$((210 * dpi / 96))"
got=$(w_driver pictures Properties)
[ "$got" = "$want" ] || w_fail "the picture at $dpi dpi is $got, not $want"
echo PASS
