#!/usr/bin/env bash
# End-to-end tests of notes on the drives people keep them on: FAT and exFAT
# (a USB stick), NTFS (a Windows partition) and a folder mounted over SSH,
# each through FUSE as a Linux desktop mounts it. Each case makes its image
# (or its private sshd), mounts it under the test's own directory, runs the
# program there in tmux, and unmounts and removes all it made.
#   drives_tests.sh CASE PATH-TO-JOTBOX [KINDS-KNOWN]
# KINDS-KNOWN: 0 when the program was built without a way to tell a drive's
# kind, so that it takes every drive for one that may be shared.
# CASE: fat, exfat, ntfs, sshfs (post, view, delete, save beside another
# note, read-only), fat_full (a drive without room), fat_pulled (the FUSE
# process ended while the program runs), killed_tmpfs, killed_ntfs (the
# program killed while a slowed write of a note is under way), smb (a
# Windows share of a private smbd through smbnetfs), smb_two_mounts (two
# programs on two mounts of the share posting at once).
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2
drive_kinds_known=${3:-1}

[ -c /dev/fuse ] || e2e_skip "/dev/fuse is missing: this machine cannot mount FUSE file systems"
[ "$(id -u)" -eq 0 ] || e2e_skip "mounting the test's images needs root"

need() {
  command -v "$1" >/dev/null 2>&1 || e2e_fail "$1 is missing: run scripts/install-deps"
}

MOUNT="$E2E_DIR/drive"
IMAGE="$E2E_DIR/drive.img"
mkdir -p "$MOUNT"
# Where the drive is mounted: $MOUNT itself, but for a share, whose folder
# lies under the server's name in it.
mount_point=$MOUNT
second_mount_point=
loop_device=
sshd_pid=
smbd_pid=
fuse_pid=
strace_pid=

mounted_at() { grep -qF " $1 " /proc/self/mounts; }

is_mounted() { mounted_at "$mount_point"; }

unmounted_now() { umount "$mount_point" 2>/dev/null || fusermount3 -u "$mount_point" 2>/dev/null; }

# The pane's processes, whose folder is on the drive, end a moment after
# their server: the drive is unmounted once they have, so that its FUSE
# process ends with the test; only one that never lets go is left lazily.
unmount_drive() {
  if is_mounted; then
    local deadline=$(($(date +%s) + E2E_TIMEOUT))
    until unmounted_now; do
      if [ "$(date +%s)" -ge "$deadline" ]; then
        umount -l "$mount_point" 2>/dev/null || true
        break
      fi
      sleep "$E2E_POLL"
    done
  fi
  if [ -n "$loop_device" ]; then
    losetup -d "$loop_device" 2>/dev/null || true
    loop_device=
  fi
}

drives_teardown() {
  [ ! -S "$E2E_DIR/second.socket" ] || second_tmux kill-server 2>/dev/null || true
  [ -z "$strace_pid" ] || kill "$strace_pid" 2>/dev/null || true
  # The program's folder is on the drive: the pane goes first.
  e2e_stop
  unmount_drive
  if [ -n "$second_mount_point" ] && mounted_at "$second_mount_point"; then
    umount "$second_mount_point" 2>/dev/null || umount -l "$second_mount_point" 2>/dev/null || true
  fi
  [ -z "$sshd_pid" ] || kill "$sshd_pid" 2>/dev/null || true
  [ -z "$smbd_pid" ] || kill "$smbd_pid" 2>/dev/null || true
  e2e_teardown
}
e2e_on_exit drives_teardown

# A mount that fails for want of FUSE itself is a skip; any other failure fails.
mount_or_skip() { mount_or_skip_at "$mount_point" "$@"; }

mount_or_skip_at() {
  local point=$1 log="$E2E_DIR/mount.log"
  shift
  if ! "$@" >"$log" 2>&1; then
    if grep -qiE "fuse: device not found|/dev/fuse|fuse device|Operation not permitted" "$log"; then
      e2e_skip "FUSE cannot be mounted here: $(tr '\n' ' ' <"$log")"
    fi
    e2e_fail "cannot mount the drive ($*): $(cat "$log")"
  fi
  e2e_wait_until "the drive is not mounted" mounted_at "$point"
}

make_image() {
  local kind=$1 megabytes=$2
  rm -f "$IMAGE"
  truncate -s "${megabytes}M" "$IMAGE"
  case $kind in
    fat) need mkfs.vfat; mkfs.vfat "$IMAGE" >/dev/null ;;
    exfat) need mkfs.exfat; mkfs.exfat "$IMAGE" >/dev/null ;;
    ntfs) need mkntfs; mkntfs -F -q -f "$IMAGE" >/dev/null 2>&1 ;;
  esac
}

# Mounts the image (or the ssh folder) read-write, or read-only with "ro".
mount_drive() {
  local kind=$1 access=${2:-rw}
  case $kind in
    fat)
      need fusefat
      # fusefat writes only when told that it may.
      [ "$access" = ro ] || access=rw+
      mount_or_skip fusefat -o "$access" "$IMAGE" "$MOUNT"
      ;;
    exfat)
      need mount.exfat-fuse
      # exfat-fuse run by root mounts block devices only.
      if [ -z "$loop_device" ]; then
        loop_device=$(losetup -f --show "$IMAGE" 2>/dev/null) || e2e_skip "no loop device for exfat-fuse's block device"
      fi
      mount_or_skip mount.exfat-fuse -o "$access" "$loop_device" "$MOUNT"
      ;;
    ntfs) need ntfs-3g; mount_or_skip ntfs-3g -o "$access" "$IMAGE" "$MOUNT" ;;
    smb)
      mount_point="$E2E_DIR/smbnet"
      MOUNT="$mount_point/127.0.0.1/notes"
      mount_share "$mount_point" "$access"
      ;;
    tmpfs) mount_or_skip mount -t tmpfs -o "size=4m,$access" none "$MOUNT" ;;
    sshfs)
      need sshfs
      mount_or_skip sshfs -F "$E2E_DIR/ssh/ssh_config" -o "$access" "jotbox-drive:$E2E_DIR/remote" "$MOUNT"
      ;;
  esac
  fuse_pid=$(pgrep -n -f -- " $mount_point\$" || true)
}

# A private smbd in a network namespace of its own, on its loopback
# interface only, with its configuration, state and share in the test's
# directory; guests may write to its share "notes". Nothing of the
# machine's Samba set-up is used.
start_smbd() {
  need smbd
  need smbnetfs
  need nsenter
  need ip
  unshare --net true 2>/dev/null || e2e_skip "no network namespace can be made here"
  local smb="$E2E_DIR/smb" folder
  for folder in share lock state cache private pid ncalrpc home/.smb; do mkdir -p "$smb/$folder"; done
  chmod 777 "$smb/share"
  {
    echo "[global]"
    echo "  server role = standalone server"
    echo "  interfaces = lo"
    echo "  bind interfaces only = yes"
    echo "  disable netbios = yes"
    echo "  smb ports = 445"
    for folder in lock state cache pid ncalrpc; do echo "  $folder directory = $smb/$folder"; done
    echo "  private dir = $smb/private"
    echo "  passdb backend = tdbsam:$smb/private/passdb.tdb"
    echo "  log file = $smb/smbd.log"
    echo "  map to guest = Bad User"
    echo "  load printers = no"
    echo "  printcap name = /dev/null"
    echo "  disable spoolss = yes"
    echo "[notes]"
    echo "  path = $smb/share"
    echo "  read only = no"
    echo "  guest ok = yes"
    echo "  guest only = yes"
    echo "  force user = $(id -un)"
  } >"$smb/smb.conf"
  # smbnetfs's settings (a guest), and its client's, so that neither reads
  # the machine's.
  printf 'auth "guest" ""\n' >"$smb/home/.smb/smbnetfs.conf"
  chmod 600 "$smb/home/.smb/smbnetfs.conf"
  printf '[global]\n' >"$smb/home/.smb/smb.conf"
  unshare --net sh -c 'ip link set lo up && exec "$0" -F --debug-stdout -s "$1"' \
    "$(command -v smbd)" "$smb/smb.conf" >"$smb/smbd.out" 2>&1 &
  smbd_pid=$!
  local deadline=$(($(date +%s) + E2E_TIMEOUT))
  until nsenter --net="/proc/$smbd_pid/ns/net" bash -c ': </dev/tcp/127.0.0.1/445' 2>/dev/null; do
    kill -0 "$smbd_pid" 2>/dev/null || e2e_fail "the private smbd did not start: $(cat "$smb/smbd.out")"
    [ "$(date +%s)" -lt "$deadline" ] || e2e_fail "the private smbd does not answer: $(cat "$smb/smbd.out")"
    sleep "$E2E_POLL"
  done
}

share_is_reachable() { ls "$1/127.0.0.1/notes" >/dev/null 2>&1; }

# Mounts the share with smbnetfs at the mount point, from inside smbd's
# network namespace; the share is then the folder 127.0.0.1/notes in it.
mount_share() {
  local point=$1 access=$2
  mkdir -p "$point"
  mount_or_skip_at "$point" nsenter --net="/proc/$smbd_pid/ns/net" \
    env HOME="$E2E_DIR/smb/home" smbnetfs "$point" -o "$access"
  e2e_wait_until "the share cannot be reached through smbnetfs" share_is_reachable "$point"
}

# The loopback interface is up, as in a build root without networking it
# may not be: a connection to a loopback port is refused or taken, never
# unreachable. (/sys shows the interfaces of the namespace it was mounted in.)
loopback_up() {
  local answer
  answer=$(LC_ALL=C bash -c '(exec 3<>/dev/tcp/127.0.0.1/9) 2>&1' || true)
  [[ $answer != *"Network is unreachable"* && $answer != *"Cannot assign requested address"* ]]
}

# A private sshd on a free loopback port, with host and user keys of its own,
# serving $E2E_DIR/remote; nothing of the machine's SSH set-up is used. sshd
# needs its privilege separation directory, which it gets in a mount
# namespace of its own.
start_sshd() {
  need sshd
  need ssh-keygen
  loopback_up || e2e_skip "the loopback interface is down: the private sshd listens on 127.0.0.1"
  local ssh="$E2E_DIR/ssh" port attempt
  mkdir -p "$ssh" "$E2E_DIR/remote"
  ssh-keygen -q -t ed25519 -N '' -f "$ssh/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$ssh/user_key"
  cp "$ssh/user_key.pub" "$ssh/authorized_keys"
  local sshd_bin
  sshd_bin=$(command -v sshd)
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 40000))
    cat >"$ssh/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $ssh/host_key
AuthorizedKeysFile $ssh/authorized_keys
PidFile none
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp
EOF
    cat >"$ssh/ssh_config" <<EOF
Host jotbox-drive
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $ssh/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
EOF
    echo "[127.0.0.1]:$port $(cat "$ssh/host_key.pub")" >"$ssh/known_hosts"
    unshare --mount --propagation private sh -c \
      'mount -t tmpfs -o mode=755 none /run && mkdir -m 755 /run/sshd && exec "$0" -D -e -f "$1"' \
      "$sshd_bin" "$ssh/sshd_config" 2>"$ssh/sshd.log" &
    sshd_pid=$!
    local deadline=$(($(date +%s) + 10))
    while kill -0 "$sshd_pid" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ]; do
      if ssh -F "$ssh/ssh_config" jotbox-drive true 2>/dev/null; then return 0; fi
      sleep 0.1
    done
    kill "$sshd_pid" 2>/dev/null || true
    sshd_pid=
  done
  e2e_fail "the private sshd did not start: $(cat "$ssh/sshd.log")"
}

# The names in the drive's folder, one a line, in order.
names() { (cd "$MOUNT" && ls -A | LC_ALL=C sort); }

start_in_drive() {
  E2E_WORK=$MOUNT
  e2e_start_at_main_screen "$1" "$jotbox"
}

# Post, view and delete; a note saved beside one another program put in place
# of the next number; then the same notes on the drive mounted read-only.
test_drive() {
  local kind=$1
  case $kind in
    sshfs) start_sshd ;;
    smb) start_smbd ;;
    *) make_image "$kind" 16 ;;
  esac
  mount_drive "$kind"
  [ -z "$(names)" ] || e2e_fail "the fresh drive is not empty: $(names)"
  start_in_drive "Drive"
  e2e_write_note "first on $kind"
  e2e_write_note "second on $kind"
  # FAT keeps time to two seconds; the notes are older than that.
  sleep 2.5
  e2e_keys F3
  e2e_wait_for "note2.jbx"
  e2e_keys Enter
  e2e_wait_for "first on $kind"
  e2e_keys d
  e2e_wait_for "note2.jbx"
  e2e_keys Escape
  e2e_wait_for "Post Note"
  e2e_expect_equal "note2.jbx" "$(names)" "after deleting note1.jbx"
  # The next number is taken by a file of another program: it stays as it is.
  printf 'theirs' >"$MOUNT/note3.jbx"
  e2e_write_note "third on $kind"
  e2e_expect_equal "$(printf 'note2.jbx\nnote3.jbx\nnote4.jbx')" "$(names)" "after saving beside another note"
  e2e_expect_equal "theirs" "$(cat "$MOUNT/note3.jbx")" "the other program's file"
  e2e_expect_equal 1042 "$(stat -c %s "$MOUNT/note4.jbx")" "the new note's size"
  e2e_expect_contains "$(cat "$MOUNT/note4.jbx")" "third on $kind" "the new note"
  # Written over in place by another program after it was shown and marked:
  # kept (fusefat keeps the note's size and time; only its bytes tell).
  e2e_keys F3
  e2e_wait_for "note4.jbx"
  e2e_keys Enter
  e2e_wait_for "second on $kind"
  e2e_keys d
  e2e_wait_for "note4.jbx"
  printf 'written over' | dd of="$MOUNT/note2.jbx" conv=notrunc status=none
  e2e_keys Escape
  e2e_wait_for "note2.jbx was changed after it was listed;"
  e2e_keys x
  e2e_wait_for "Post Note"
  e2e_expect_equal "$(printf 'note2.jbx\nnote3.jbx\nnote4.jbx')" "$(names)" "after keeping a note written over"
  e2e_expect_equal "written over" "$(head -c 12 "$MOUNT/note2.jbx")" "the note written over"
  e2e_keys Escape
  e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
  e2e_stop

  # Read-only: the notes are listed, shown and printed; deleting and saving
  # name the failure.
  unmount_drive
  mount_drive "$kind" ro
  rm -f "$E2E_DIR/status"
  e2e_stand_in_lp <<LP
cat >"$E2E_DIR/printed"
LP
  E2E_WORK=$MOUNT
  e2e_start_at_main_screen "Read-only" env "PATH=$E2E_DIR/bin:$PATH" "$jotbox"
  e2e_keys F3
  e2e_wait_for "note4.jbx"
  e2e_keys Enter
  e2e_wait_for "second on $kind"
  e2e_keys p
  e2e_wait_for "P note2.jbx"
  e2e_wait_until "the note was not printed from the read-only drive" grep -sqF "second on $kind" "$E2E_DIR/printed"
  e2e_keys Up Enter
  e2e_wait_for "second on $kind"
  e2e_keys d
  e2e_wait_for "note4.jbx"
  e2e_keys Escape
  e2e_expect_equal 2 "$(e2e_wait_exit)" "exit status of a note that cannot be deleted"
  e2e_wait_for "Permission denied: cannot delete note2.jbx"
  e2e_stop
  rm -f "$E2E_DIR/status"
  start_in_drive "Read-only"
  e2e_keys Space
  e2e_wait_for "Post Your Note"
  e2e_type "not on a read-only drive"
  e2e_keys Escape
  e2e_expect_equal 2 "$(e2e_wait_exit)" "exit status of a note that cannot be saved"
  e2e_wait_for "Permission denied: the note could not be saved"
  e2e_wait_for "not on a read-only drive"
  e2e_expect_equal "$(printf 'note2.jbx\nnote3.jbx\nnote4.jbx')" "$(names)" "the read-only drive's notes"
}

is_traced() { [ "$(awk '/^TracerPid:/ {print $2}' "/proc/$1/status" 2>/dev/null)" != 0 ]; }
is_gone() { ! kill -0 "$1" 2>/dev/null; }
file_exists() { [ -e "$1" ]; }

# Killed with -9 while the note's write is held up for ten seconds (as on a
# slow network drive): no note is left, only the private file the note was
# being written to, which no list shows and which the next start removes
# once its process is gone (and, on a drive that may be shared, a FUSE drive
# or any drive of a build that cannot tell a drive's kind, once it is five
# minutes old).
test_killed_save() {
  local kind=$1
  need strace
  case $kind in
    tmpfs) ;;
    *) make_image "$kind" 16 ;;
  esac
  mount_drive "$kind"
  start_in_drive "Killed"
  local pid
  pid=$(e2e_pane_child -x jotbox || true)
  [ -n "$pid" ] || e2e_fail "the program's process was not found"
  e2e_keys Space
  e2e_wait_for "Post Your Note"
  e2e_type "lost in the write"
  local private="note1.jbx~$pid-1-new"
  # Only the writes to the note's private file are held up.
  strace -qq -o /dev/null -P "$MOUNT/$private" -e trace=write -e inject=write:delay_enter=10000000 -p "$pid" &
  strace_pid=$!
  e2e_wait_until "strace did not take hold of the program" is_traced "$pid"
  e2e_keys Escape
  e2e_wait_until "the note's private file was not made" file_exists "$MOUNT/$private"
  kill -9 "$pid"
  e2e_wait_until "the program was not killed" is_gone "$pid"
  wait "$strace_pid" 2>/dev/null || true
  strace_pid=
  e2e_expect_equal "$private" "$(names)" "what the killed save left"
  e2e_expect_equal 0 "$(stat -c %s "$MOUNT/$private")" "the private file's size: killed during the write"
  e2e_stop

  # The next run lists no note.
  rm -f "$E2E_DIR/status"
  start_in_drive "Next"
  e2e_keys F3
  e2e_wait_for "THERE ARE NO NOTES TO VIEW/PRINT"
  e2e_keys x
  e2e_wait_for "Post Note"
  e2e_keys Escape
  e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
  e2e_stop
  if [ "$kind" != tmpfs ] || [ "$drive_kinds_known" = 0 ]; then
    e2e_expect_equal "$private" "$(names)" "a young private file on a drive that may be shared"
    touch -d "10 minutes ago" "$MOUNT/$private"
    rm -f "$E2E_DIR/status"
    start_in_drive "Later"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    e2e_stop
  fi
  e2e_expect_equal "" "$(names)" "after the next start"

  # A save that is not killed still gives the note its name.
  start_in_drive "Again"
  e2e_write_note "whole on $kind"
  e2e_expect_equal "note1.jbx" "$(names)" "after a save"
  e2e_expect_equal 1042 "$(stat -c %s "$MOUNT/note1.jbx")" "the note's size"
}

# The second program runs in a pane of a tmux server of its own.
second_tmux() { tmux -u -S "$E2E_DIR/second.socket" "$@"; }
second_keys() { second_tmux send-keys -t e2e "$@"; }
second_shows() { second_tmux capture-pane -p -t e2e | grep -qF -- "$1"; }
both_show() { e2e_screen_has "$1" && second_shows "$1"; }

# Two programs, each on a mount of its own of the same share, post notes at
# the same moment, round after round: every note gets a number of its own,
# none replaces another, and the file another program put there stays.
test_two_mounts_posting_at_once() {
  start_smbd
  mount_drive smb
  second_mount_point="$E2E_DIR/smbnet2"
  mount_share "$second_mount_point" rw
  printf 'theirs' >"$MOUNT/note2.jbx"
  start_in_drive "First"
  mkdir -p "$E2E_DIR/second"
  second_tmux -f "$E2E_DIR/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$second_mount_point/127.0.0.1/notes" \
    sh "$E2E_DIR/runner.sh" "$E2E_DIR/second" "$jotbox" \; set -g window-size manual
  e2e_wait_until "the second program did not start" second_shows "V1.0"
  second_keys x
  e2e_wait_until "the second program shows no title screen" second_shows "Type in the Message"
  second_keys -l "Second"
  second_keys Enter
  e2e_wait_until "the second program shows no main screen" second_shows "Post Note"
  local round who name
  for round in 1 2 3 4 5; do
    e2e_keys Space
    second_keys Space
    e2e_wait_until "the composers did not open" both_show "Post Your Note"
    e2e_type "first round $round"
    second_keys -l "second round $round"
    e2e_wait_until "the first note was not typed" e2e_screen_has "first round $round"
    e2e_wait_until "the second note was not typed" second_shows "second round $round"
    # Both saves at once: a save on the share takes far longer than the
    # moment between the two keys.
    e2e_keys Escape
    second_keys Escape
    e2e_wait_until "the notes were not saved" both_show "Post Note"
  done
  e2e_keys Escape
  second_keys Escape
  e2e_wait_until "the second program did not end" test -s "$E2E_DIR/second/status"
  e2e_expect_equal 0 "$(e2e_wait_exit)" "the first program's exit status"
  e2e_expect_equal "theirs" "$(cat "$MOUNT/note2.jbx")" "the other program's file"
  e2e_expect_equal 11 "$(names | wc -l)" "the files on the share: ten notes and theirs"
  e2e_expect_equal "" "$(names | grep -v '^note[0-9]*\.jbx$' || true)" "names other than notes"
  for round in 1 2 3 4 5; do
    for who in first second; do
      e2e_expect_equal 1 "$(grep -lF "$who round $round" "$MOUNT"/note*.jbx | wc -l)" "notes of $who round $round"
    done
  done
  for name in $(names); do
    [ "$name" = note2.jbx ] || e2e_expect_equal 1042 "$(stat -c %s "$MOUNT/$name")" "the size of $name"
  done
}

case $case_name in
  fat | exfat | ntfs | sshfs | smb) test_drive "$case_name" ;;
  smb_two_mounts) test_two_mounts_posting_at_once ;;
  killed_tmpfs) test_killed_save tmpfs ;;
  killed_ntfs) test_killed_save ntfs ;;
  fat_full)
    # No room left: the note is not saved, its text is shown after the
    # restore, and no part of it is left on the drive.
    make_image fat 1
    mount_drive fat
    dd if=/dev/zero of="$MOUNT/filler" bs=4k 2>/dev/null || true
    start_in_drive "Full"
    e2e_keys Space
    e2e_wait_for "Post Your Note"
    e2e_type "no room for this"
    e2e_keys Escape
    e2e_expect_equal 2 "$(e2e_wait_exit)" "exit status"
    e2e_wait_for "Disk full: the note could not be saved as note1.jbx"
    e2e_wait_for "no room for this"
    e2e_expect_equal 0 "$(e2e_pane '#{alternate_on}')" "alternate screen after the end"
    e2e_expect_equal "filler" "$(names)" "nothing half written"
    ;;
  fat_pulled)
    # The FUSE process ends while the program runs, as when a stick is
    # pulled out: posting ends the program with the failure named and the
    # text kept, the terminal restored; the note already on the drive is
    # not named as one that could not be saved.
    make_image fat 16
    mount_drive fat
    printf 'on the stick' >"$MOUNT/note1.jbx"
    start_in_drive "Pulled"
    [ -n "$fuse_pid" ] || e2e_fail "the FUSE process was not found"
    kill -9 "$fuse_pid"
    e2e_keys Space
    e2e_wait_for "Post Your Note"
    e2e_type "kept though pulled"
    e2e_keys Escape
    e2e_expect_equal 2 "$(e2e_wait_exit)" "exit status"
    e2e_wait_for "Disk not ready: the note could not be saved. Its text:"
    e2e_wait_for "kept though pulled"
    ! e2e_screen_has "note1.jbx" || e2e_fail "the message names the note that is on the drive"
    e2e_expect_equal 0 "$(e2e_pane '#{alternate_on}')" "alternate screen after the end"
    ;;
  *) e2e_unknown_case ;;
esac
e2e_pass
