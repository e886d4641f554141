#!/usr/bin/env bash
# Tries one of the README's commands as a new user would on a fresh machine: makes a minimal
# Debian 12 root with debootstrap, clones this checkout's committed HEAD into it with ../shared
# beside it, and runs the command there, chrooted, from the clone, with an empty environment.
# For the people who change what the project installs (scripts/install-deps.sh and the
# commands that call it): run it after any such change. Slow (a new root, every package
# downloaded, every file compiled) and needs root, so no part of the test command.
#
#   scripts/fresh-check.sh [OPTIONS] COMMAND
#     COMMAND            as typed in the clone's folder, e.g. './scripts/run-tests.sh'
#     --timeout SECONDS  stop the command after SECONDS (SIGTERM to it and its children, SIGKILL
#                        30 s later); for commands that run until stopped, such as
#                        './scripts/run-merchant.sh'. Default: no limit
#     --lines N          how many of the command's last lines to print (default 40)
#     --keep             keep the root afterwards (default: removed; the logs stay)
#     --dir DIR          where the root and the logs go (default /var/tmp)
#     --mirror URL       the Debian mirror (default http://deb.debian.org/debian)
#     --env NAME=VALUE   add a variable to the command's environment (may be repeated)
#
# The command's environment holds PATH and HOME=/root only, as a root shell on a fresh minimal
# Debian has: no LANG (debootstrap configures no locale), no DISPLAY, no TERM; --env adds more.
# It runs as root, in fresh mount, PID, IPC and network namespaces: /proc, /sys (read-only),
# a /dev of its own (the usual devices, /dev/pts, /dev/shm), a tmpfs /tmp and /run, which go
# away with the namespace and are unmounted on the way out in any case. Its network is a
# loopback of its own, so its UDP tests cannot meet anything on ports 2000, 2003 and 2004 of
# this machine; apt reaches the mirror through a forwarder, its one way out (an HTTP proxy
# setting in the root's /etc/apt/apt.conf.d, the only file that a real machine would not
# have). /etc/hosts is written as Debian's installer writes it (debootstrap makes none). No path
# of this machine is mounted into the root.
#
# Prints the command's last lines, how it ended and its exit status, and the log's path; exits
# with the command's status (124 when the time limit stopped it, as timeout(1) does).
set -euo pipefail

usage() { # usage STATUS
  sed -n '/^#   scripts\/fresh-check.sh/,/^#     --env/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit "${1:-2}"
}
die() {
  echo "fresh-check.sh: $*" >&2
  exit 1
}

limit='' lines=40 keep=0 base=/var/tmp mirror=http://deb.debian.org/debian
extra_env=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --timeout) limit=${2:-}; shift 2 || usage ;;
    --lines) lines=${2:-}; shift 2 || usage ;;
    --keep) keep=1; shift ;;
    --dir) base=${2:-}; shift 2 || usage ;;
    --mirror) mirror=${2:-}; shift 2 || usage ;;
    --env) [[ ${2:-} == ?*=* ]] || usage; extra_env+=("$2"); shift 2 ;;
    -h | --help) usage 0 ;;
    --) shift; break ;;
    -*) echo "fresh-check.sh: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[[ $# -eq 1 && -n $1 ]] || usage
command=$1
[[ -z $limit || $limit =~ ^[1-9][0-9]*$ ]] || die "--timeout takes whole seconds, not '$limit'"
[[ $lines =~ ^[0-9]+$ ]] || die "--lines takes a number, not '$lines'"

[[ $(id -u) -eq 0 ]] || die "needs root (debootstrap, chroot, mounts and namespaces): sudo $0 ..."
need() { # need PROGRAM PACKAGE
  command -v "$1" >/dev/null || die "needs $1 (Debian package $2)"
}
need debootstrap debootstrap
need unshare util-linux
need chroot coreutils
need timeout coreutils
need mount mount
need findmnt util-linux
need ip iproute2
need git git
need python3 python3

checkout=$(cd "$(dirname "$0")/.." && git rev-parse --show-toplevel)
head=$(git -C "$checkout" rev-parse HEAD)
shared=$checkout/../shared
[[ -d $shared ]] || die "no ../shared beside the checkout ($shared)"
changed=$(git -C "$checkout" status --porcelain --untracked-files=no | wc -l)

mkdir -p "$base"
work=$(mktemp -d "$base/velkor-fresh-XXXXXX")
root=$work/root
log=$work/command.log
bridge_pid='' ns_pid=''
started=$(date +%s)

elapsed() { # elapsed SINCE: "1h 02m 03s"
  local s=$(($(date +%s) - $1))
  printf '%dh %02dm %02ds' $((s / 3600)) $((s % 3600 / 60)) $((s % 60))
}

cleanup() {
  local status=$?
  [[ $status -eq 130 || $status -eq 143 ]] && echo "fresh-check: interrupted; the log so far: $log" >&2
  [[ -n $ns_pid ]] && kill -KILL "$ns_pid" 2>/dev/null
  [[ -n $bridge_pid ]] && kill "$bridge_pid" 2>/dev/null
  wait 2>/dev/null
  # The mounts live in the command's mount namespace, which is gone by now; should one show
  # here all the same, it is unmounted, and the root is kept rather than removed through it.
  local left
  left=$(findmnt -rn -o TARGET | grep -F "$root" | sort -r || true)
  if [[ -n $left ]]; then
    while read -r target; do umount -l "$target" 2>/dev/null || true; done <<<"$left"
    if findmnt -rn -o TARGET | grep -qF "$root"; then
      echo "fresh-check.sh: still mounted under $root; the root is kept" >&2
      keep=1
    fi
  fi
  if [[ $keep -eq 1 ]]; then
    echo "fresh-check: the root is kept: $root"
  elif [[ -d $root ]]; then
    rm -rf --one-file-system "$root"
  fi
  rm -f "$work/apt.sock"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "fresh-check: $command"
echo "fresh-check: commit $head of $checkout, in $work"
if [[ $changed -ne 0 ]]; then
  echo "fresh-check: note: $changed changed files in the checkout are not committed; the clone has only what is"
fi

# --- the root ------------------------------------------------------------------------------
echo "fresh-check: debootstrap --variant=minbase bookworm from $mirror (log: $work/debootstrap.log)"
step=$(date +%s)
# In mount and PID namespaces of its own, so that what it mounts and starts goes when it ends,
# and in the background, so that an interruption stops it at once.
unshare --mount --propagation private --pid --fork --kill-child \
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 &
ns_pid=$!
wait "$ns_pid" || die "debootstrap failed; see $work/debootstrap.log"
ns_pid=''
echo "fresh-check: root made in $(elapsed "$step")"

# debootstrap leaves /etc/hosts to the installer, and without it "localhost" does not resolve;
# this is the one Debian's installer writes.
cat >"$root/etc/hosts" <<EOF
127.0.0.1	localhost
127.0.1.1	$(cat "$root/etc/hostname")

::1	localhost ip6-localhost ip6-loopback
ff02::1	ip6-allnodes
ff02::2	ip6-allrouters
EOF

# A clone, as a new user makes one, at the checkout's HEAD; ../shared beside it, copied.
git clone --quiet --no-hardlinks "$checkout" "$root/root/velkor"
if [[ $(git -C "$root/root/velkor" rev-parse HEAD) != "$head" ]]; then
  git -C "$root/root/velkor" checkout --quiet --detach "$head"
fi
cp -rL "$shared" "$root/root/shared"

# apt's way out: an HTTP proxy on the namespace's loopback, forwarded over a Unix socket in the
# work folder to the mirror's host (apt names the whole URL in each request, so a plain byte
# forwarder serves as the proxy).
mirror_host=${mirror#*://}
mirror_host=${mirror_host%%/*}
mirror_port=80
if [[ $mirror_host == *:* ]]; then
  mirror_port=${mirror_host##*:}
  mirror_host=${mirror_host%:*}
fi
[[ $mirror == http://* ]] || die "the mirror must be an http:// URL (apt reaches it through a proxy)"
cat >"$root/etc/apt/apt.conf.d/00fresh-check-proxy" <<EOF
// scripts/fresh-check.sh: the root's network is a loopback of its own; this is its way out.
Acquire::http::Proxy "http://127.0.0.1:3142/";
EOF
cat >"$work/bridge.py" <<'PY'
# Forwards each connection made to a listening socket to a new connection elsewhere, bytes
# as they come, both ways.
#   bridge.py unix PATH HOST PORT READY   listen on the Unix socket PATH, connect to HOST:PORT
#   bridge.py tcp ADDR PORT PATH READY    listen on ADDR:PORT, connect to the Unix socket PATH
# READY is a file made once it listens.
import socket, sys, threading

def pipe(source, sink):
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass
    try:
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass

mode, a, b, c, ready = sys.argv[1:]
if mode == "unix":
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(a)
    connect = lambda: socket.create_connection((b, int(c)))
else:
    listener = socket.socket(socket.AF_INET)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((a, int(b)))
    def connect():
        s = socket.socket(socket.AF_UNIX)
        s.connect(c)
        return s
listener.listen(16)
open(ready, "w").close()
while True:
    client, _ = listener.accept()
    try:
        server = connect()
    except OSError as e:
        print(f"bridge: {e}", file=sys.stderr)
        client.close()
        continue
    for x, y in ((client, server), (server, client)):
        threading.Thread(target=pipe, args=(x, y), daemon=True).start()
PY
python3 "$work/bridge.py" unix "$work/apt.sock" "$mirror_host" "$mirror_port" "$work/outside.ready" \
  2>>"$work/bridge.log" &
bridge_pid=$!

# --- the command, in namespaces of its own ---------------------------------------------------
# This runs as the first process of the new PID namespace: when it ends, everything the command
# left running ends with it.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
work=$1 root=$2 limit=$3 command=$4
shift 4
mounted=()
unmount() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
}
trap unmount EXIT
mnt() { # mnt TARGET MOUNT-ARGUMENTS...
  local target=$1
  shift
  mount "$@" "$target"
  mounted+=("$target")
}

ip link set lo up
python3 "$work/bridge.py" tcp 127.0.0.1 3142 "$work/apt.sock" "$work/inside.ready" \
  2>>"$work/bridge.log" &
for _ in $(seq 100); do
  [[ -e $work/inside.ready && -e $work/outside.ready ]] && break
  sleep 0.1
done
[[ -e $work/inside.ready && -e $work/outside.ready ]] || { echo "the forwarder did not start" >&2; exit 1; }

mnt "$root/proc" -t proc proc -o nosuid,nodev,noexec
mnt "$root/sys" -t sysfs sysfs -o ro,nosuid,nodev,noexec
mnt "$root/dev" -t tmpfs dev -o nosuid,mode=0755,size=64k
for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
  IFS=: read -r name major minor <<<"$node"
  mknod -m 0666 "$root/dev/$name" c "$major" "$minor"
done
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mkdir "$root/dev/pts" "$root/dev/shm"
mnt "$root/dev/pts" -t devpts devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5,nosuid,noexec
ln -s pts/ptmx "$root/dev/ptmx"
mnt "$root/dev/shm" -t tmpfs shm -o nosuid,nodev,mode=1777
mnt "$root/tmp" -t tmpfs tmp -o nosuid,nodev,mode=1777
mnt "$root/run" -t tmpfs run -o nosuid,nodev,mode=0755
mkdir -m 1777 "$root/run/lock"

env_args=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@")
run=(chroot "$root" /usr/bin/env -i -C /root/velkor "${env_args[@]}" /bin/bash -c "$command")
status=0
if [[ -n $limit ]]; then
  timeout --kill-after=30 "$limit" "${run[@]}" </dev/null || status=$?
else
  "${run[@]}" </dev/null || status=$?
fi
echo "$status" >"$work/status"
exit 0
INSIDE

{
  echo "# fresh-check: $command"
  echo "# commit $head, $(date -u '+%Y-%m-%d %H:%M:%S UTC'), time limit: ${limit:-none}"
  echo "# environment: PATH HOME=/root ${extra_env[*]}"
} >"$log"
echo "fresh-check: running '$command' in the root, time limit ${limit:-none}${limit:+ s} (log: $log)"
step=$(date +%s)
unshare --mount --pid --net --ipc --fork --kill-child \
  bash "$work/inside.sh" "$work" "$root" "$limit" "$command" "${extra_env[@]}" >>"$log" 2>&1 &
ns_pid=$!
ns_status=0
wait "$ns_pid" || ns_status=$?
ns_pid=
took=$(elapsed "$step")

echo "fresh-check: ---- the last $lines lines of the log ----"
tail -n "$lines" "$log"
echo "fresh-check: ----"
if [[ ! -f $work/status ]]; then
  echo "fresh-check: the root could not be set up to run the command (status $ns_status); see $log"
  exit 1
fi
status=$(cat "$work/status")
if [[ -n $limit && ($status -eq 124 || $status -eq 137) ]]; then
  how="reached the time limit of $limit s and was stopped"
  [[ $status -eq 137 ]] && how+=" with SIGKILL, 30 s after SIGTERM did not end it" ||
    how+=" with SIGTERM"
  status=124
else
  how="ended by itself with exit status $status"
fi
echo "fresh-check: '$command' $how, after $took (all of fresh-check: $(elapsed "$started"))"
echo "fresh-check: the whole log: $log"
exit "$status"
