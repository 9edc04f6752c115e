#!/usr/bin/env bash
# Starts the services the tests use when they are installed but not running:
# the CUPS scheduler with a PDF printer queue (cups-pdf), so printing can be
# checked end to end. Safe to run again; does nothing where CUPS is absent.
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# lpstat -r exits 0 whether or not the scheduler runs: its words tell.
scheduler_runs() { [[ "$(lpstat -r 2>/dev/null)" == *"scheduler is running"* ]]; }

if [ -x /usr/sbin/cupsd ]; then
  if ! scheduler_runs; then
    $sudo service cups start >/dev/null 2>&1 || $sudo /usr/sbin/cupsd || true
    for _ in $(seq 1 100); do
      scheduler_runs && break
      sleep 0.1
    done
    if ! scheduler_runs; then
      echo "services.sh: the CUPS scheduler did not start" >&2
      exit 1
    fi
  fi
  ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  if [ -f "$ppd" ] && ! lpstat -p PDF >/dev/null 2>&1; then
    $sudo lpadmin -p PDF -v cups-pdf:/ -E -P "$ppd" 2>/dev/null || true
  fi
fi
