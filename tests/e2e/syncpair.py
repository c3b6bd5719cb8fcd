"""Two Syncthing engines on this machine that keep two folders in sync.

SyncPair generates a configuration for each engine in a temporary folder of
its own, edits it so that every byte the engines send stays on the loopback
interface (listening and dialling on 127.0.0.1 only, no discovery of any
kind, no relays, no NAT traversal, no STUN, no usage or crash reports, no
upgrade checks), reads the edited files back and refuses to start an engine
whose file says otherwise. Then it starts both, waits until they are up and
connected to each other over 127.0.0.1, and checks once more, from the
running engines' own view of their configuration and from the kernel's list
of their sockets. On leaving the `with` block both engines are stopped, by
their process ids, and the temporary folders are removed.

The shared folder has the file watcher on with a delay of WATCH_DELAY_S
seconds, as a person's synced notes folder would, so that a change made on
one side is on the other a second or two later.

Python 3 standard library only; the engine is Debian's syncthing package.
"""

import json
import os
import re
import secrets
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

from x11session import Failure, die_with_parent, wait_for

FOLDER_ID = "memobar-notes"
# The watcher gathers changes for this long before it scans them.
WATCH_DELAY_S = 1
# A full rescan as a safety net for a change the watcher missed.
RESCAN_INTERVAL_S = 10
LOOPBACK = "127.0.0.1"
START_ATTEMPTS = 3
UP_TIMEOUT = 30.0
# A connection is made within a fraction of a second of B's start.
CONNECT_TIMEOUT = 8.0
CONNECT_ATTEMPTS = 3

# Names that the engine itself puts in a synced folder: its marker and the
# temporary files it pulls into before it renames them into place.
ENGINE_OWN_FILE = re.compile(r"^(\.stfolder|\.stignore|\.stversions|\.syncthing\..*\.tmp|~syncthing~.*\.tmp)$")

# Options that must hold these values in each engine's configuration file,
# with the reason each one keeps traffic on this machine.
REQUIRED_OPTIONS = {
    "globalAnnounceEnabled": ("false", "global discovery would announce to servers on the internet"),
    "localAnnounceEnabled": ("false", "local discovery broadcasts on every network the machine is on"),
    "relaysEnabled": ("false", "relays are servers on the internet"),
    "natEnabled": ("false", "NAT traversal talks UPnP and NAT-PMP to the local network's router"),
    "stunKeepaliveStartS": ("0", "STUN asks servers on the internet for the outside address"),
    "stunKeepaliveMinS": ("0", "STUN asks servers on the internet for the outside address"),
    "urAccepted": ("-1", "usage reports go to a server on the internet"),
    "crashReportingEnabled": ("false", "crash reports go to a server on the internet"),
    "autoUpgradeIntervalH": ("0", "upgrade checks go to a server on the internet"),
    "startBrowser": ("false", "no browser may be started by a test"),
    "announceLANAddresses": ("false", "the machine's network addresses are nobody's business here"),
}
# The same options as the running engine reports them through its REST
# API, for the check after start-up.
RUNNING_OPTIONS = {
    "globalAnnounceEnabled": False,
    "localAnnounceEnabled": False,
    "relaysEnabled": False,
    "natEnabled": False,
    "stunKeepaliveStartS": 0,
    "stunKeepaliveMinS": 0,
    "urAccepted": -1,
    "crashReportingEnabled": False,
    "autoUpgradeIntervalH": 0,
    "startBrowser": False,
    "announceLANAddresses": False,
}


def free_ports(count):
    """`count` distinct TCP ports that are free on 127.0.0.1 right now.

    The sockets are held open together so that the kernel hands out
    different ports; an engine that still finds its port taken a moment
    later is started again on new ones (see SyncPair)."""
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind((LOOPBACK, 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def loopback_address(text, scheme=None):
    """The port of a `[scheme://]127.0.0.1:PORT` address, or None when the
    address is anything else."""
    prefix = f"{scheme}://" if scheme else ""
    found = re.fullmatch(re.escape(prefix + LOOPBACK) + r":(\d{1,5})", text or "")
    return int(found.group(1)) if found else None


def loopback_server(text):
    """A server address, with or without a scheme and a path, that is
    127.0.0.1:PORT."""
    return re.fullmatch(r"([a-z0-9]+://)?" + re.escape(LOOPBACK) + r":\d{1,5}/?", text or "") is not None


def set_text(parent, tag, value):
    """Sets the text of `parent`'s only `tag` child, made if missing;
    any further `tag` children are removed."""
    children = parent.findall(tag)
    for extra in children[1:]:
        parent.remove(extra)
    child = children[0] if children else ET.SubElement(parent, tag)
    child.text = str(value)
    return child


def replace_all(parent, tag, values):
    """Replaces all `tag` children of `parent` with one for each value, in
    the place of the first one (first when there was none)."""
    old = parent.findall(tag)
    at = list(parent).index(old[0]) if old else 0
    for element in old:
        parent.remove(element)
    for index, value in enumerate(values):
        element = ET.Element(tag)
        element.text = value
        parent.insert(at + index, element)


def set_addresses(device, addresses):
    replace_all(device, "address", addresses)


class Engine:
    """One Syncthing instance: its home folder, ports, key, device ID and
    process."""

    def __init__(self, name, base, folder):
        self.name = name
        self.home = os.path.join(base, f"engine-{name}")
        self.user_home = os.path.join(base, f"home-{name}")
        self.folder = folder
        self.config_path = os.path.join(self.home, "config.xml")
        self.log_path = os.path.join(base, f"syncthing-{name}.log")
        self.api_key = secrets.token_urlsafe(24)
        self.gui_port = None
        self.listen_port = None
        self.device_id = None
        self.process = None
        self.env = None
        self._opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))

    @property
    def listen_address(self):
        return f"tcp://{LOOPBACK}:{self.listen_port}"

    def __repr__(self):
        return f"engine {self.name}"

    # --- configuration -------------------------------------------------------

    def generate(self):
        """A new key, certificate and default configuration in the home folder."""
        os.makedirs(self.user_home, exist_ok=True)
        # A small, fixed environment: no proxy variables (the engine would
        # dial through them) and nothing of the user's own settings.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.user_home,
            "LC_ALL": "C.UTF-8",
            "STNODEFAULTFOLDER": "1",
            "STNOUPGRADE": "1",
            "STNORESTART": "1",
            # The engine itself, without the monitor process that would start
            # it as a child and restart it: its process id is then the
            # engine's to stop, and the kernel ends it with the test.
            "STMONITORED": "yes",
        }
        result = subprocess.run(
            ["syncthing", "generate", f"--home={self.home}", "--no-default-folder", "--skip-port-probing"],
            env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        if result.returncode != 0 or not os.path.exists(self.config_path):
            raise Failure(f"syncthing generate for {self} failed with {result.returncode}: "
                          f"{(result.stdout + result.stderr).decode('utf-8', 'replace').strip()}")
        device = ET.parse(self.config_path).getroot().find("device")
        self.device_id = device.get("id") if device is not None else None
        if not self.device_id:
            raise Failure(f"the configuration generated for {self} names no device")

    def configure(self, peer, gui_port, listen_port):
        """Edits the generated configuration: this engine and `peer` on
        127.0.0.1 only, and the one folder they share."""
        self.gui_port, self.listen_port = gui_port, listen_port
        tree = ET.parse(self.config_path)
        root = tree.getroot()

        own = root.find("device")
        own.set("name", self.name)
        set_addresses(own, [self.listen_address])
        for device in root.findall("device")[1:]:
            root.remove(device)
        other = ET.fromstring(ET.tostring(own))
        other.set("id", peer.device_id)
        other.set("name", peer.name)
        set_addresses(other, [f"tcp://{LOOPBACK}:{peer.listen_port}"])
        root.insert(list(root).index(own) + 1, other)

        gui = root.find("gui")
        gui.set("enabled", "true")
        gui.set("tls", "false")
        set_text(gui, "address", f"{LOOPBACK}:{gui_port}")
        set_text(gui, "apikey", self.api_key)

        options = root.find("options")
        replace_all(options, "listenAddress", [self.listen_address])
        for name, (value, _) in REQUIRED_OPTIONS.items():
            set_text(options, name, value)
        # Discovery and STUN are off; their server lists would still name
        # servers on the internet ("default"), and an empty list is filled
        # with "default" again when the engine loads the file. They name
        # this engine's own listening port instead, which answers neither.
        replace_all(options, "globalAnnounceServer", [f"https://{LOOPBACK}:{listen_port}/"])
        replace_all(options, "stunServer", [f"{LOOPBACK}:{listen_port}"])
        # Engines that only ever talk to each other: dial again soon after a
        # refused connection, and run at the same priority as the tests.
        set_text(options, "reconnectionIntervalS", 2)
        set_text(options, "setLowPriority", "false")
        set_text(options, "restartOnWakeup", "false")

        defaults = root.find("defaults")
        template = defaults.find("folder")
        # A device added later would start from this template; it names the
        # peer, so that no address in the file is one that leaves the machine.
        set_addresses(defaults.find("device"), [f"tcp://{LOOPBACK}:{peer.listen_port}"])

        for old in root.findall("folder"):
            root.remove(old)
        folder = ET.fromstring(ET.tostring(template))
        folder.set("id", FOLDER_ID)
        folder.set("label", "notes")
        folder.set("path", self.folder)
        folder.set("type", "sendreceive")
        folder.set("rescanIntervalS", str(RESCAN_INTERVAL_S))
        folder.set("fsWatcherEnabled", "true")
        folder.set("fsWatcherDelayS", str(WATCH_DELAY_S))
        for device in folder.findall("device"):
            folder.remove(device)
        for index, device_id in enumerate((self.device_id, peer.device_id)):
            shared = ET.Element("device", {"id": device_id, "introducedBy": ""})
            ET.SubElement(shared, "encryptionPassword")
            folder.insert(1 + index, shared)
        root.insert(list(root).index(gui), folder)
        tree.write(self.config_path, encoding="unicode")

    def check_configuration(self, peer):
        """Reads the configuration file back; fails, naming every setting that
        does not keep the engine on the loopback interface."""
        problems = []
        try:
            root = ET.parse(self.config_path).getroot()
        except (OSError, ET.ParseError) as error:
            raise Failure(f"cannot read back {self.config_path}: {error}") from None
        options = root.find("options")
        if options is None:
            raise Failure(f"{self.config_path} has no <options>")

        listens = [e.text for e in options.findall("listenAddress")]
        if not listens:
            problems.append("no listenAddress (the engine would listen on every interface)")
        for address in listens:
            if loopback_address(address, "tcp") is None:
                problems.append(f"listenAddress {address!r} is not tcp://{LOOPBACK}:PORT")

        devices = root.findall("device") + root.findall("defaults/device")
        for device in devices:
            addresses = [e.text for e in device.findall("address")]
            if not addresses:
                problems.append(f"device {device.get('id')!r} has no address (it would be looked up)")
            for address in addresses:
                if loopback_address(address, "tcp") is None:
                    problems.append(f"device {device.get('id')!r} has address {address!r}, "
                                    f"not tcp://{LOOPBACK}:PORT")
        known = {d.get("id") for d in root.findall("device")}
        if known != {self.device_id, peer.device_id}:
            problems.append(f"devices {sorted(known)} are not this engine and its peer only")

        gui = root.find("gui")
        gui_address = gui.findtext("address") if gui is not None else None
        if loopback_address(gui_address) is None:
            problems.append(f"GUI address {gui_address!r} is not {LOOPBACK}:PORT")
        if gui is None or gui.findtext("apikey") != self.api_key:
            problems.append("the GUI's API key is not the test's own")

        for name, (value, why) in REQUIRED_OPTIONS.items():
            found = [e.text for e in options.findall(name)]
            if found != [value]:
                problems.append(f"{name} is {found or 'missing'}, not {value!r}: {why}")
        for name in ("globalAnnounceServer", "stunServer"):
            for server in [e.text for e in options.findall(name)]:
                if not loopback_server(server):
                    problems.append(f"{name} {server!r} is not on {LOOPBACK}")

        folders = root.findall("folder")
        if len(folders) != 1 or folders[0].get("id") != FOLDER_ID:
            problems.append(f"folders {[f.get('id') for f in folders]} are not {FOLDER_ID!r} alone")
        else:
            folder = folders[0]
            wanted = {"path": self.folder, "type": "sendreceive", "fsWatcherEnabled": "true",
                      "fsWatcherDelayS": str(WATCH_DELAY_S), "rescanIntervalS": str(RESCAN_INTERVAL_S)}
            for name, value in wanted.items():
                if folder.get(name) != value:
                    problems.append(f"folder {name} is {folder.get(name)!r}, not {value!r}")
            shared = {d.get("id") for d in folder.findall("device")}
            if shared != {self.device_id, peer.device_id}:
                problems.append(f"the folder is shared with {sorted(shared)}, not with both engines")
        if problems:
            raise Failure(f"{self}'s configuration {self.config_path} is not confined to {LOOPBACK}, "
                          f"not starting it:\n  " + "\n  ".join(problems))

    # --- the process ---------------------------------------------------------

    def start(self):
        # Syncthing warns when it runs as root, and runs; the tests run as
        # root on CI, in folders of their own.
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                ["syncthing", "serve", f"--home={self.home}", "--no-browser", "--no-restart", "--no-upgrade",
                 "--no-default-folder", "--logflags=3"],
                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=die_with_parent)

    def stop(self):
        """Asks the engine to shut down, then ends it by its process id."""
        if self.process is None or self.process.poll() is not None:
            return
        try:
            self.rest("/rest/system/shutdown", method="POST", timeout=5)
            self.process.wait(10)
        except (Failure, subprocess.TimeoutExpired):
            pass
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def log_text(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def log_tail(self, lines=30):
        # The start-up's database migrations say nothing about a failure.
        kept = [line for line in self.log_text().splitlines() if "database migration" not in line]
        return "\n".join(kept[-lines:]) or "(no log)"

    def check_running(self):
        if self.process.poll() is not None:
            raise Failure(f"{self} ended with {self.process.returncode}:\n{self.log_tail()}")

    # --- the REST API ----------------------------------------------------------

    def rest(self, path, method="GET", timeout=10, **params):
        """A call to the engine's REST API on 127.0.0.1, with the test's key;
        the decoded JSON answer (None when empty)."""
        url = f"http://{LOOPBACK}:{self.gui_port}{path}"
        if params:
            url += "?" + urllib.parse.urlencode(params)
        request = urllib.request.Request(url, method=method, headers={"X-API-Key": self.api_key})
        try:
            with self._opener.open(request, timeout=timeout) as answer:
                body = answer.read()
        except (urllib.error.URLError, OSError) as error:
            raise Failure(f"{self}: {method} {path} failed: {error}") from None
        return json.loads(body) if body.strip() else None

    def try_rest(self, path, **params):
        try:
            return self.rest(path, **params)
        except Failure:
            return None

    def check_running_configuration(self, peer):
        """The engine's own view of its configuration, once it runs, holds
        what the file said: the engine filled in no address or option of its
        own."""
        config = self.rest("/rest/config")
        problems = []
        options = config.get("options", {})
        listens = options.get("listenAddresses")
        if not listens or any(loopback_address(a, "tcp") is None for a in listens):
            problems.append(f"listenAddresses {listens}")
        for name, value in RUNNING_OPTIONS.items():
            if options.get(name) != value:
                problems.append(f"{name} {options.get(name)!r}, not {value!r}")
        for name in ("globalAnnounceServers", "stunServers"):
            servers = options.get(name) or []
            if not all(loopback_server(server) for server in servers):
                problems.append(f"{name} {servers}")
        for device in config.get("devices", []):
            addresses = device.get("addresses") or []
            if not addresses or any(loopback_address(a, "tcp") is None for a in addresses):
                problems.append(f"device {device.get('name')!r} addresses {addresses}")
        if loopback_address(config.get("gui", {}).get("address")) is None:
            problems.append(f"GUI address {config.get('gui', {}).get('address')!r}")
        if problems:
            raise Failure(f"{self} runs with a configuration that is not confined to {LOOPBACK}:\n  "
                          + "\n  ".join(problems))

    def check_sockets(self):
        """Every internet socket the engine holds is bound to 127.0.0.1 and,
        when connected, connected to 127.0.0.1; it holds no UDP socket (which
        discovery, NAT traversal, STUN and QUIC would need)."""
        inodes = set()
        fd_dir = f"/proc/{self.process.pid}/fd"
        for fd in os.listdir(fd_dir):
            try:
                target = os.readlink(os.path.join(fd_dir, fd))
            except OSError:
                continue
            found = re.fullmatch(r"socket:\[(\d+)\]", target)
            if found:
                inodes.add(found.group(1))
        problems = []
        for table in ("tcp", "tcp6", "udp", "udp6"):
            with open(f"/proc/{self.process.pid}/net/{table}") as f:
                rows = f.read().splitlines()[1:]
            for row in rows:
                fields = row.split()
                if fields[9] not in inodes:
                    continue
                local, remote = decode_proc_address(fields[1]), decode_proc_address(fields[2])
                if table.startswith("udp"):
                    problems.append(f"a UDP socket on {local}")
                elif local[0] != LOOPBACK or remote[0] not in (LOOPBACK, "0.0.0.0"):
                    problems.append(f"a TCP socket {local} -> {remote}")
        if problems:
            raise Failure(f"{self} holds sockets off the loopback interface: {problems}")


def decode_proc_address(text):
    """/proc/net/tcp's "0100007F:1F90" as ("127.0.0.1", 8080); IPv6
    addresses (which the engine must not use) come back as their hex."""
    address, port = text.split(":")
    if len(address) == 8:
        host = socket.inet_ntoa(bytes.fromhex(address)[::-1])
    else:
        host = address
    return host, int(port, 16)


class SyncPair:
    """Engines A and B keeping `folder_a` and `folder_b` in sync.

    Folders not given are made in the pair's temporary folder. The folders
    get the engine's marker, `.stfolder`, when they have none."""

    def __init__(self, folder_a=None, folder_b=None):
        self.dir = None
        self.folders = (folder_a, folder_b)
        self.a = self.b = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self._stop()
            raise
        return self

    def __exit__(self, *exc):
        self._stop()
        return False

    @property
    def engines(self):
        return (self.a, self.b)

    def _start(self):
        self.dir = tempfile.mkdtemp(prefix="memobar-sync-")
        folders = [f or os.path.join(self.dir, f"folder-{n}") for f, n in zip(self.folders, "AB")]
        for folder in folders:
            os.makedirs(os.path.join(folder, ".stfolder"), exist_ok=True)
        self.a = Engine("A", self.dir, folders[0])
        self.b = Engine("B", self.dir, folders[1])
        for engine in self.engines:
            engine.generate()
        for attempt in range(1, START_ATTEMPTS + 1):
            gui_a, listen_a, gui_b, listen_b = free_ports(4)
            # Each engine's configuration names the other's listening port.
            self.a.listen_port, self.b.listen_port = listen_a, listen_b
            self.a.configure(self.b, gui_a, listen_a)
            self.b.configure(self.a, gui_b, listen_b)
            for engine, peer in ((self.a, self.b), (self.b, self.a)):
                engine.check_configuration(peer)
            try:
                self._bring_up()
                break
            except Failure:
                taken = any("address already in use" in e.log_text() for e in self.engines)
                for engine in self.engines:
                    engine.stop()
                if not taken or attempt == START_ATTEMPTS:
                    raise
                # A port was taken between our choosing it and the engine
                # binding it: again on new ports, the old logs kept beside.
                for engine in self.engines:
                    os.replace(engine.log_path, f"{engine.log_path}.attempt{attempt}")
        for engine, peer in ((self.a, self.b), (self.b, self.a)):
            engine.check_running_configuration(peer)
            engine.check_sockets()
        self.wait_settled()

    def _bring_up(self):
        """Starts A, then B once A is up, and waits until they are connected.

        Started together, the two engines dial each other at the same moment;
        each then waits for the other's greeting on the connection it dialled
        itself while the other's connection queues behind it, for 20 s, and
        they dial again in step. Started one after the other, B's first dial
        finds A listening and the connection is made at once, while A's next
        dial is seconds away. Should a dial of B's still meet one of A's, B
        is started again."""
        self.a.start()
        self._wait_up(self.a)
        for attempt in range(1, CONNECT_ATTEMPTS + 1):
            self.b.start()
            self._wait_up(self.b)
            try:
                self._wait_until_connected()
                return
            except Failure:
                if attempt == CONNECT_ATTEMPTS:
                    raise
                self.b.stop()

    def _wait_up(self, engine):
        def up():
            engine.check_running()
            return engine.try_rest("/rest/system/ping") == {"ping": "pong"}
        wait_for(up, lambda: f"{engine}'s REST API on {LOOPBACK}:{engine.gui_port}:\n{engine.log_tail(10)}",
                 UP_TIMEOUT)

    def _wait_until_connected(self):
        def connected(engine, peer):
            engine.check_running()
            answer = engine.try_rest("/rest/system/connections") or {}
            connection = (answer.get("connections") or {}).get(peer.device_id)
            return connection if connection and connection.get("connected") else None
        for engine, peer in ((self.a, self.b), (self.b, self.a)):
            connection = wait_for(lambda: connected(engine, peer), lambda: f"{engine} to connect to {peer}:\n"
                                  f"{engine.log_tail(10)}", CONNECT_TIMEOUT)
            host = connection.get("address", "").rpartition(":")[0]
            if host != LOOPBACK:
                raise Failure(f"{engine} is connected to {peer} through {connection.get('address')!r}, "
                              f"not {LOOPBACK}")

    def _stop(self):
        for engine in self.engines:
            if engine is not None:
                engine.stop()
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def logs(self, lines=30):
        return "".join(f"\n  syncthing {e.name} output:\n{e.log_tail(lines)}" for e in self.engines if e)

    # --- the folders -----------------------------------------------------------

    def files(self, engine):
        """{name: bytes} of the files in an engine's folder, the engine's
        own marker and temporary files left out."""
        contents = {}
        for name in os.listdir(engine.folder):
            path = os.path.join(engine.folder, name)
            if ENGINE_OWN_FILE.match(name) or not os.path.isfile(path):
                continue
            try:
                with open(path, "rb") as f:
                    contents[name] = f.read()
            except FileNotFoundError:
                pass  # renamed away between the listing and the read
        return contents

    def in_sync(self, engine, peer):
        """The engine has scanned and pulled everything: its folder is idle,
        it needs nothing, and it knows that its peer needs nothing."""
        status = engine.try_rest("/rest/db/status", folder=FOLDER_ID)
        completion = engine.try_rest("/rest/db/completion", folder=FOLDER_ID, device=peer.device_id)
        if not status or not completion:
            return False
        return (status.get("state") == "idle" and status.get("needTotalItems") == 0
                and not status.get("pullErrors") and completion.get("completion") == 100
                and completion.get("needItems") == 0)

    def wait_settled(self, timeout=20.0, quiet=None):
        """Waits until both folders hold the same files with the same bytes
        and both engines have nothing left to do, and that has held for
        `quiet` seconds (longer than the watcher's delay, so that a change
        it has not scanned yet is not missed). Returns {name: bytes}."""
        quiet = 2 * WATCH_DELAY_S if quiet is None else quiet
        since = [None, None]

        def settled():
            for engine in self.engines:
                engine.check_running()
            files = self.files(self.a)
            same = (files == self.files(self.b) and self.in_sync(self.a, self.b)
                    and self.in_sync(self.b, self.a))
            now = time.monotonic()
            if not same or files != since[1]:
                since[:] = [now if same else None, files if same else None]
                return None
            # In a list: an empty folder is settled too.
            return [files] if now - since[0] >= quiet else None

        def what():
            names_a, names_b = sorted(self.files(self.a)), sorted(self.files(self.b))
            return (f"folders A and B to settle (A holds {names_a}, B holds {names_b})"
                    f"{self.logs(10)}")
        return wait_for(settled, what, timeout)[0]

    def wait_for_file(self, engine, name, data, timeout):
        """Waits until `name` in the engine's folder holds `data`; returns
        the seconds that took."""
        began = time.monotonic()
        path = os.path.join(engine.folder, name)

        def arrived():
            engine.check_running()
            try:
                with open(path, "rb") as f:
                    return f.read() == data
            except FileNotFoundError:
                return False
        wait_for(arrived, lambda: f"{name} in {engine}'s folder to hold {data!r}{self.logs(10)}", timeout)
        return time.monotonic() - began
