# Sourced by scripts/run-demo and scripts/run-gui: the simulated server's
# tree, its start on a port and its stop. The caller sets BUILD_DIR and, for
# the tree and the server, XDG_DATA_HOME and XDG_RUNTIME_DIR.

sim_bin=$BUILD_DIR/bin
# The data beside bin/: the camera simulator's scenarios, the simulated
# default's files (operator script and all).
sim_data=$BUILD_DIR/share/tracker
sim_server_pid=

# Stops with a message when a needed file is missing.
sim_require() {
  local f
  for f in "$@"; do
    if [ ! -e "$f" ]; then
      echo "$sim_name: $f is missing; build first (make build)" >&2
      exit 1
    fi
  done
}

# Someone already listens on the port: say so and stop.
sim_refuse_taken_port() {
  if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
    echo "$sim_name: port $1 is taken (another server runs?); stop it or set $2" >&2
    exit 1
  fi
}

# sim_make_tree <root> <port> <log> [options of sim-server-tree]: registry
# store, data tree, settings and tip database of the server, and the clients'
# data path naming the port.
sim_make_tree() {
  if ! "$sim_bin/sim-server-tree" "${@:4}" "$1" "$2" > "$3" 2>&1; then
    cat "$3" >&2
    exit 1
  fi
}

# sim_start_server <port> <scenario> <operator script> <log>: Brevd on the
# simulated sensor and probe, waited for until the port accepts (60 s). The
# operator script's simulated operator follows the server on that port.
sim_start_server() {
  TRACKER_CAMSIM_SCENARIO=$2 TRACKER_OPERATOR_SCRIPT=$3 TRACKER_SIM_PORT=$1 \
    "$sim_bin/Brevd" -p "$1" -h SSSSVSS > "$4" 2>&1 < /dev/null &
  sim_server_pid=$!
  local _
  for _ in $(seq 600); do
    if ! kill -0 "$sim_server_pid" 2>/dev/null; then
      echo "$sim_name: Brevd ended at start-up:" >&2
      cat "$4" >&2
      sim_server_pid=
      exit 1
    fi
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$sim_name: Brevd does not listen on port $1 after 60 s:" >&2
  tail -n 40 "$4" >&2
  exit 1
}

# sim_warm_session <root> <log>: a session of a moment ago in which the head
# was warm, so that a server started on a tree made earlier needs no warm-up
# (the simulated head's temperature never moves).
sim_warm_session() {
  if ! "$sim_bin/sim-server-tree" --warm-session "$1" > "$2" 2>&1; then
    cat "$2" >&2
    exit 1
  fi
}

# Stops the server started here: SIGTERM, SIGKILL after 10 s.
sim_stop_server() {
  if [ -n "$sim_server_pid" ] && kill -0 "$sim_server_pid" 2>/dev/null; then
    kill -TERM "$sim_server_pid" 2>/dev/null || true
    local _
    for _ in $(seq 100); do
      kill -0 "$sim_server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$sim_server_pid" 2>/dev/null || true
  fi
  if [ -n "$sim_server_pid" ]; then
    wait "$sim_server_pid" 2>/dev/null || true
  fi
  sim_server_pid=
}
