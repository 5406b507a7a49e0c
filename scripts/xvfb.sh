# shellcheck shell=sh
# Sourced by the scripts that run the game under a private X server.
# start_xvfb NUMBER_FILE [XVFB_ARGS...]: starts Xvfb in a session of its own
# (Ctrl-C reaches only the game, which then tears down while its display
# still exists), sets xvfb_pid, waits for the display number while the
# server runs (a busy machine takes many seconds to bring it up) and exports
# DISPLAY. Fails when the server ended without giving a number.
start_xvfb() {
    _xvfb_number_file=$1
    shift
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX -nolisten tcp "$@" \
        3>"$_xvfb_number_file" 2>/dev/null &
    xvfb_pid=$!
    while [ ! -s "$_xvfb_number_file" ]; do
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    DISPLAY=":$(cat "$_xvfb_number_file")"
    export DISPLAY
}
