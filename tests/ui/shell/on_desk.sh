#!/bin/sh
# Runs a test on an X display of its own, DESK_SCREEN (width x height) in size.
exec xvfb-run -a -s "-screen 0 ${DESK_SCREEN:?}x24" "$@"
