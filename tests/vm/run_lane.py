#!/usr/bin/python3
"""The virtual-machine lane: the programs on the real Linux serial drivers.

Boots a small virtual PC under QEMU with COM1 (ttyS0, 0x3F8, IRQ 4), COM2
(ttyS1, 0x2F8, IRQ 3) and an FTDI USB serial adapter (ttyUSB0), runs one
command inside it and returns that command's exit code. The guest has no disk
image: it sees the host's root read-only over 9p and a writable share, in the
work directory, that carries the command, the results and the exit code.

The host side of each port is a Unix socket in the work directory. On the
guest's request (files in the share's requests/ folder) this runner starts
the instrument simulator on a port's socket, signals or stops it, joins two
ports with a null-modem cable of its own, or passes a command to QEMU's
monitor (QMP): a break on a line, the USB adapter unplugged and plugged in.

Every socket and file stays under the work directory; QEMU is stopped at the
end whatever happens, and the whole run is limited in time, so that a guest
that hangs fails the lane instead of hanging it.

usage: run_lane.py --work DIR --sim PATH [--timeout S] [--smp N] -- COMMAND...
"""

import argparse
import ctypes
import hashlib
import json
import lzma
import os
import re
import selectors
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import sys
import threading
import time

# In load order: the transport and file system of the shares, the guest's
# console, then the USB host controller and the FTDI adapter's driver.
MODULES = [
    "virtio_ring", "virtio", "virtio_pci_modern_dev", "virtio_pci_legacy_dev", "virtio_pci",
    "9pnet", "9pnet_virtio", "netfs", "fscache", "9p", "virtio_console",
    "usb-common", "usbcore", "xhci-hcd", "xhci-pci", "usbserial", "ftdi_sio",
]
BUSYBOX = "/bin/busybox"
SIM_START_PATIENCE = 10.0
POLL_INTERVAL = 0.02

# PID 1 of the guest: modules, the host's root read-only with fresh /dev, /tmp,
# /run and /dev/shm over it, the share at the same path as on the host (so
# that file names mean the same on both sides), then the command in a chroot,
# its output into the share. Its temporary files go into the share as well, so
# that the host's simulator reads and writes them under the same names.
INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mkdir -p /proc /sys /dev /root
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules/order); do insmod /modules/$m || echo "insmod $m failed"; done
for i in 1 2 3 4 5 6 7 8 9 10; do [ -e /dev/hvc0 ] && break; sleep 0.1; done
exec >/dev/hvc0 2>&1 </dev/null
share=$(sed -n 's/.*spectro.share=\([^ ]*\).*/\1/p' /proc/cmdline)
mkdir -p /host /lane
mount -t 9p -o trans=virtio,version=9p2000.L,cache=loose,ro hostroot /host || poweroff -f
mount -t 9p -o trans=virtio,version=9p2000.L lane /lane || poweroff -f
mount --bind /host /root
mount -t devtmpfs dev /root/dev
mkdir -p /root/dev/pts /root/dev/shm
mount -t devpts -o newinstance,ptmxmode=0666 devpts /root/dev/pts
ln -sf pts/ptmx /root/dev/ptmx 2>/dev/null
ln -s /proc/self/fd /root/dev/fd
for i in 0:stdin 1:stdout 2:stderr; do ln -s "/proc/self/fd/${i%%:*}" "/root/dev/${i#*:}"; done
for d in tmp run dev/shm var/lib/xkb; do mount -t tmpfs -o mode=1777 tmpfs /root/$d; done
mount -t proc proc /root/proc
mount -t sysfs sys /root/sys
# The folders the command needs that lie below one of those tmpfs (a checkout
# in /tmp, say) show through from the host's view.
while read -r path; do
  case "$path" in
    /tmp/*|/run/*|/dev/shm/*|/var/lib/xkb/*)
      mkdir -p "/root$path" && mount --bind "/host$path" "/root$path" || poweroff -f ;;
  esac
done < /lane/visible
mkdir -p "/root$share"
mount --bind /lane "/root$share" || poweroff -f
echo "guest: up after $(cut -d' ' -f1 /proc/uptime) s" | tee "/root$share/booted"
chroot /root /usr/bin/env -i HOME=/tmp PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  SPECTRO_VM_SHARE="$share" TMPDIR="$share/tmp" /bin/sh "$share/command" > "/root$share/output" 2>&1
echo $? > "/root$share/exit-code.new"
mv "/root$share/exit-code.new" "/root$share/exit-code"
sync
poweroff -f
"""


def log(text):
    print("vm lane: " + text, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- the guest's kernel and initramfs

def kernel_version():
    """The newest Debian kernel in /boot whose modules are installed (linux-image-amd64)."""
    found = []
    for name in os.listdir("/boot"):
        if name.startswith("vmlinuz-"):
            version = name[len("vmlinuz-"):]
            if os.path.exists("/lib/modules/%s/modules.dep" % version):
                found.append(version)
    if not found:
        raise RuntimeError("no kernel with its modules in /boot (linux-image-amd64)")
    key = lambda v: [(0, int(p), "") if p.isdigit() else (1, 0, p) for p in re.split(r"[.-]", v)]
    return sorted(found, key=key)[-1]


KERNEL_VERSION = kernel_version()


def module_paths():
    paths = []
    for name in MODULES:
        out = subprocess.run(["modprobe", "-S", KERNEL_VERSION, "--show-depends", name],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            words = line.split()
            if len(words) >= 2 and words[0] == "insmod" and words[1] not in paths:
                paths.append(words[1])
    return paths


def cpio_entry(name, mode, data=b"", target=None):
    """One entry of a newc cpio archive."""
    if target is not None:
        data = target.encode()
    body = name.encode() + b"\0"
    fields = [0, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(body), 0]
    header = b"070701" + b"".join(b"%08X" % f for f in fields)
    out = header + body
    out += b"\0" * (-len(out) % 4)
    out += data
    out += b"\0" * (-len(out) % 4)
    return out


def remove_sockets(work):
    """The ports' and the monitor's sockets of a run, which QEMU leaves."""
    for name in os.listdir(work):
        if name.endswith(".sock"):
            os.unlink(os.path.join(work, name))


def visible_folders(work, command):
    """The host folders the guest's command needs: its working directory, the
    lane's own, and those of the absolute paths among its arguments."""
    folders = [os.getcwd(), work]
    for argument in command:
        if os.path.isabs(argument) and os.path.exists(argument):
            folders.append(argument if os.path.isdir(argument) else os.path.dirname(argument))
    return [f for f in folders if "\n" not in f]


def build_initramfs(path):
    modules = module_paths()
    stamp = hashlib.sha256((INIT + "\n".join(modules)).encode()).hexdigest()
    if os.path.exists(path) and os.path.exists(path + ".stamp"):
        with open(path + ".stamp") as f:
            if f.read() == stamp:
                return
    archive = b""
    for d in ("bin", "modules", "dev", "proc", "sys", "root"):
        archive += cpio_entry(d, stat.S_IFDIR | 0o755)
    with open(BUSYBOX, "rb") as f:
        archive += cpio_entry("bin/busybox", stat.S_IFREG | 0o755, f.read())
    archive += cpio_entry("bin/sh", stat.S_IFLNK | 0o777, target="busybox")
    archive += cpio_entry("init", stat.S_IFREG | 0o755, INIT.encode())
    names = []
    for m in modules:
        with open(m, "rb") as f:
            archive += cpio_entry("modules/" + os.path.basename(m), stat.S_IFREG | 0o644, f.read())
        names.append(os.path.basename(m))
    archive += cpio_entry("modules/order", stat.S_IFREG | 0o644, ("\n".join(names) + "\n").encode())
    archive += cpio_entry("TRAILER!!!", 0)
    with open(path + ".new", "wb") as f:
        f.write(archive)
    os.replace(path + ".new", path)
    with open(path + ".stamp", "w") as f:
        f.write(stamp)
    log("initramfs built: %d modules" % len(modules))


def unpack_kernel(path):
    """The kernel's ELF image, unpacked once: its xz decompressor is slow under TCG."""
    source = "/boot/vmlinuz-" + KERNEL_VERSION
    if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(source):
        return
    with open(source, "rb") as f:
        data = f.read()
    at = data.find(b"\xfd7zXZ\x00")
    if at < 0:
        raise RuntimeError("no xz stream in " + source)
    image = lzma.LZMADecompressor().decompress(data[at:])
    if image[:4] != b"\x7fELF":
        raise RuntimeError("the unpacked kernel is no ELF image")
    with open(path + ".new", "wb") as f:
        f.write(image)
    os.replace(path + ".new", path)


def accelerator():
    with open("/proc/cpuinfo") as f:
        flags = f.read()
    usable = re.search(r"\b(vmx|svm)\b", flags) and os.access("/dev/kvm", os.R_OK | os.W_OK)
    return "kvm" if usable else "tcg"


# ---------------------------------------------------------------- the host side of the ports

def die_with_parent():
    """A child that outlives no runner: killed when the runner is (CTest's time-out)."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Simulators:
    def __init__(self, work, sim, share):
        self.work = work
        self.sim = sim
        self.share = share
        self.running = {}
        self.bridge = None

    def output(self, port):
        return os.path.join(self.share, "sim-%s.out" % port)

    def start(self, port, args):
        self.stop(port)
        self.unbridge()
        out = open(self.output(port), "w")
        err = open(os.path.join(self.share, "sim-%s.err" % port), "w")
        child = subprocess.Popen([self.sim, "--socket", port + ".sock"] + args, cwd=self.work,
                                 stdout=out, stderr=err, preexec_fn=die_with_parent)
        out.close()
        err.close()
        self.running[port] = child
        deadline = time.monotonic() + SIM_START_PATIENCE
        while time.monotonic() < deadline:
            with open(self.output(port)) as f:
                if "\n" in f.read():
                    return ""
            if child.poll() is not None:
                raise RuntimeError("instrument_sim ended at once with %d" % child.returncode)
            time.sleep(POLL_INTERVAL)
        raise RuntimeError("instrument_sim printed no path")

    def signal(self, port, name):
        child = self.running.get(port)
        if child is None or child.poll() is not None:
            raise RuntimeError("no simulator on " + port)
        child.send_signal(getattr(signal, "SIG" + name))
        return ""

    def stop(self, port):
        child = self.running.pop(port, None)
        if child is None:
            return ""
        if child.poll() is None:
            child.terminate()
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        return str(child.returncode)

    def stop_all(self):
        for port in list(self.running):
            self.stop(port)
        self.unbridge()

    def join(self, a, b):
        """A null-modem cable between two ports: what one sends, the other receives."""
        self.stop(a)
        self.stop(b)
        self.unbridge()
        self.bridge = Bridge(os.path.join(self.work, a + ".sock"),
                             os.path.join(self.work, b + ".sock"))
        return ""

    def unbridge(self):
        if self.bridge is not None:
            self.bridge.close()
            self.bridge = None
        return ""


class Bridge:
    def __init__(self, path_a, path_b):
        self.sockets = []
        for path in (path_a, path_b):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
            self.sockets.append(s)
        self.stop_r, self.stop_w = os.pipe()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        a, b = self.sockets
        sel = selectors.DefaultSelector()
        sel.register(a, selectors.EVENT_READ, b)
        sel.register(b, selectors.EVENT_READ, a)
        sel.register(self.stop_r, selectors.EVENT_READ, None)
        while True:
            for key, _ in sel.select():
                if key.data is None:
                    return
                data = key.fileobj.recv(4096)
                if not data:
                    return
                key.data.sendall(data)

    def close(self):
        os.write(self.stop_w, b"x")
        self.thread.join(5)
        for s in self.sockets:
            s.close()
        os.close(self.stop_r)
        os.close(self.stop_w)


class Monitor:
    """QEMU's QMP: one command at a time, its answer; events are passed over."""

    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                self.sock.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(POLL_INTERVAL)
        self.file = self.sock.makefile("rwb")
        self.file.readline()  # the greeting
        self.command({"execute": "qmp_capabilities"})

    def command(self, message):
        self.file.write(json.dumps(message).encode() + b"\n")
        self.file.flush()
        while True:
            line = self.file.readline()
            if not line:
                raise RuntimeError("QMP closed")
            answer = json.loads(line)
            if "return" in answer or "error" in answer:
                return answer

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def serve(request, simulators, monitor):
    words = shlex.split(request)
    if not words:
        raise RuntimeError("empty request")
    verb, args = words[0], words[1:]
    if verb == "sim-start":
        return simulators.start(args[0], args[1:])
    if verb == "sim-signal":
        return simulators.signal(args[0], args[1])
    if verb == "sim-stop":
        return simulators.stop(args[0])
    if verb == "join":
        return simulators.join(args[0], args[1])
    if verb == "unjoin":
        return simulators.unbridge()
    if verb == "qmp":
        answer = monitor.command(json.loads(" ".join(args)))
        if "error" in answer:
            raise RuntimeError(json.dumps(answer["error"]))
        return json.dumps(answer["return"])
    raise RuntimeError("unknown request " + verb)


def answer_requests(folder, simulators, monitor):
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".req"):
            continue
        path = os.path.join(folder, name)
        with open(path) as f:
            request = f.read().strip()
        os.unlink(path)
        try:
            reply = "ok\n" + serve(request, simulators, monitor)
        except Exception as e:  # the guest's test shows the reason
            reply = "error %s\n" % e
        base = path[:-len(".req")]
        with open(base + ".tmp", "w") as f:
            f.write(reply)
        os.rename(base + ".tmp", base + ".reply")


# ---------------------------------------------------------------- the run

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True, help="work directory (in the build directory)")
    parser.add_argument("--sim", required=True, help="the instrument simulator")
    parser.add_argument("--timeout", type=float, default=900, help="seconds for the whole run")
    parser.add_argument("--boot-timeout", type=float, default=180,
                        help="seconds for the guest to reach its command")
    parser.add_argument("--smp", type=int, default=2)
    parser.add_argument("--memory", default="1536")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no command for the guest")

    started = time.monotonic()
    deadline = started + options.timeout
    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    share = os.path.join(work, "share")
    shutil.rmtree(share, ignore_errors=True)
    os.makedirs(os.path.join(share, "requests"))
    os.makedirs(os.path.join(share, "tmp"))
    remove_sockets(work)
    with open(os.path.join(share, "visible"), "w") as f:
        f.write("".join(p + "\n" for p in visible_folders(work, command)))
    with open(os.path.join(share, "command"), "w") as f:
        f.write("cd %s\nexec %s\n" % (shlex.quote(os.getcwd()), shlex.join(command)))

    kernel = os.path.join(work, "vmlinux")
    initramfs = os.path.join(work, "initramfs.cpio")
    unpack_kernel(kernel)
    build_initramfs(initramfs)

    accel = accelerator()
    console = os.path.join(work, "console.log")
    qemu = [
        "qemu-system-x86_64", "-nodefaults", "-no-user-config", "-display", "none",
        "-machine", "pc,accel=" + accel, "-cpu", "max" if accel == "tcg" else "host",
        "-smp", str(options.smp), "-m", options.memory, "-no-reboot",
        "-kernel", kernel, "-initrd", initramfs,
        "-append", "console=hvc0 quiet panic=-1 spectro.share=" + share,
        "-fsdev", "local,id=hostroot,path=/,readonly=on,security_model=none,multidevs=remap",
        "-device", "virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot",
        "-fsdev", "local,id=lane,path=%s,security_model=none,multidevs=remap" % share,
        "-device", "virtio-9p-pci,fsdev=lane,mount_tag=lane",
        "-device", "virtio-serial-pci",
        "-chardev", "file,id=console,path=console.log",
        "-device", "virtconsole,chardev=console",
        "-chardev", "socket,id=com1,path=com1.sock,server=on,wait=off",
        "-device", "isa-serial,chardev=com1,index=0",
        "-chardev", "socket,id=com2,path=com2.sock,server=on,wait=off",
        "-device", "isa-serial,chardev=com2,index=1",
        "-device", "qemu-xhci,id=xhci",
        "-chardev", "socket,id=usb,path=usb.sock,server=on,wait=off",
        "-device", "usb-serial,chardev=usb,id=usbserial,bus=xhci.0",
        "-qmp", "unix:qmp.sock,server=on,wait=off",
    ]
    log("booting (%s, %d CPUs)" % (accel, options.smp))
    vm = subprocess.Popen(qemu, cwd=work, stdin=subprocess.DEVNULL, preexec_fn=die_with_parent)
    simulators = Simulators(work, os.path.abspath(options.sim), share)
    monitor = None

    def on_signal(number, frame):
        raise SystemExit(128 + number)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGHUP, on_signal)
    code = 1
    try:
        monitor = Monitor(os.path.join(work, "qmp.sock"), deadline)
        exit_file = os.path.join(share, "exit-code")
        while True:
            answer_requests(os.path.join(share, "requests"), simulators, monitor)
            if os.path.exists(exit_file):
                with open(exit_file) as f:
                    code = int(f.read().strip() or "1")
                break
            if vm.poll() is not None:
                log("the guest ended without an exit code (QEMU %d)" % vm.returncode)
                break
            if time.monotonic() > deadline:
                log("the guest took longer than %d s" % options.timeout)
                break
            if (time.monotonic() > started + options.boot_timeout
                    and not os.path.exists(os.path.join(share, "booted"))):
                log("the guest did not boot within %d s" % options.boot_timeout)
                break
            time.sleep(POLL_INTERVAL)
    finally:
        simulators.stop_all()
        if monitor is not None:
            try:
                monitor.command({"execute": "quit"})
            except Exception:
                pass
            monitor.close()
        try:
            vm.wait(10)
        except subprocess.TimeoutExpired:
            vm.kill()
            vm.wait()
        remove_sockets(work)
        for name in (console, os.path.join(share, "output")):
            if os.path.exists(name):
                with open(name, errors="replace") as f:
                    sys.stdout.write(f.read())
        log("exit code %d after %.1f s" % (code, time.monotonic() - started))
    return code


if __name__ == "__main__":
    sys.exit(main())
