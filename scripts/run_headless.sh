#!/usr/bin/env bash
# Runs a program on a virtual X server (xvfb-run) and holds the terminal until
# it ends. Usage: run_headless.sh PROGRAM [ARGS...]
#
# Ctrl+C in a terminal interrupts the whole foreground process group. The
# virtual server and the program therefore run in a session of their own, out
# of the terminal's reach, and this script hands the interrupt (or a
# termination or hang-up) to the program alone: it closes as its window's
# close would, on a display that is still there, and the server is stopped
# only after the program has ended. The exit status is the program's.
set -uo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

pidfile="$(mktemp -t qm-headless.XXXXXX)"
trap 'rm -f "$pidfile"' EXIT

# The wrapper notes the program's process id and display, then becomes the
# program.
setsid --wait xvfb-run -a -s "-screen 0 1600x1000x24" \
  sh -c 'echo "$$ $DISPLAY" >"$1"; shift; exec "$@"' sh "$pidfile" "$@" &
runner=$!

# The program's process id once the wrapper has written it; empty while the
# virtual server is still starting, or when the runner ended without it.
program_pid() {
  local pid=""
  while kill -0 "$runner" 2>/dev/null; do
    pid="$(cut -d' ' -f1 "$pidfile" 2>/dev/null)"
    [[ -n "$pid" ]] && break
    sleep 0.1
  done
  echo "$pid"
}

forward() {
  local pid
  pid="$(program_pid)"
  [[ -n "$pid" ]] && kill -s "$1" "$pid" 2>/dev/null
}
trap 'forward INT' INT
trap 'forward TERM' TERM HUP

# A signal handled by a trap cuts a wait short; wait again until the runner
# (the program, then the server's clean-up) has ended. The shell keeps an
# ended child's status for the last wait.
while kill -0 "$runner" 2>/dev/null; do
  wait "$runner"
done
wait "$runner"
status=$?

# xvfb-run only signals its server on the way out: the server is gone once
# its lock file is (bounded, so that a server that hangs cannot hold the
# terminal for ever).
display="$(cut -d' ' -f2 "$pidfile" 2>/dev/null)"
display="${display#:}"
display="${display%%.*}"
if [[ "$display" =~ ^[0-9]+$ ]]; then
  for _ in $(seq 100); do
    [[ -e "/tmp/.X$display-lock" ]] || break
    sleep 0.1
  done
fi
exit "$status"
