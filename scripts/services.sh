#!/usr/bin/env bash
# Starts the services the tests use when they are installed but not running:
# the CUPS scheduler with a PDF printer queue (cups-pdf), so printing can be
# checked end to end. Safe to run again; does nothing where CUPS is absent.
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ -x /usr/sbin/cupsd ]; then
  if ! lpstat -r >/dev/null 2>&1; then
    $sudo service cups start >/dev/null 2>&1 || $sudo /usr/sbin/cupsd || true
    for _ in $(seq 1 50); do
      lpstat -r >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  if lpstat -r >/dev/null 2>&1 && [ -f "$ppd" ] && ! lpstat -p PDF >/dev/null 2>&1; then
    $sudo lpadmin -p PDF -v cups-pdf:/ -E -P "$ppd" 2>/dev/null || true
  fi
fi
