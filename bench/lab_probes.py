#!/usr/bin/python3
"""Probes of the stand-in lab under load and abuse; prints the figures, asserts nothing.

    ODBCSYSINI=<dir with odbcinst.ini> /usr/bin/python3 bench/lab_probes.py build-lab/lab/quillaro-lab

Starts its own lab in a temporary folder on 127.0.0.88 and measures: memory under a flood of
pre-login packets, time to cancel a long query, writes per second with 16 clients beside one
idle open transaction, memory while 780,000 rows are read, the accept loop with descriptors
run out, and the web server with slow clients, a 300 MB body and stored files that are not
what their names say.
"""
import os
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import pyodbc

HOST = "127.0.0.88"
PASSWORD = "probe-secret"
LONG_QUERY = ("select count(*) from customer a cross join customer b cross join customer c "
              "cross join customer d cross join customer e cross join customer f")


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])   # kB
    return -1


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def reset_peak(pid):
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


class Lab:
    def __init__(self, binary, root, files_limit=None):
        self.db_port, self.web_port = free_port(), free_port()
        env = dict(os.environ, QUILLARO_LAB_DB_PASSWORD=PASSWORD)

        def limit():
            if files_limit:
                resource.setrlimit(resource.RLIMIT_NOFILE, (files_limit, files_limit))

        self.proc = subprocess.Popen([binary, "serve", "--root", root, "--host", HOST, "--db-port",
                                      str(self.db_port), "--web-port", str(self.web_port)],
                                     env=env, stdout=subprocess.PIPE, text=True, preexec_fn=limit)
        for line in self.proc.stdout:
            if "web on" in line:
                break
        self.pid = self.proc.pid

    def connect(self, **kw):
        cs = (f"Driver={{SQL Server}};Server={HOST},{self.db_port};Database=quillaro;"
              f"UID=quillaro;PWD={PASSWORD};")
        return pyodbc.connect(cs, timeout=10, **kw)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def prelogin_flood(lab, connections=20, per_connection=16 << 20):
    packet = bytes([0x12, 0x00, 0x10, 0x00, 0, 0, 0, 0]) + b"A" * 4088
    refused = []

    def push():
        s = socket.create_connection((HOST, lab.db_port))
        sent = 0
        try:
            while sent < per_connection:
                s.sendall(packet)
                sent += len(packet)
        except OSError:
            pass
        try:
            s.settimeout(15)
            refused.append(s.recv(1) == b"")
        except OSError:
            refused.append(True)
        s.close()

    before = status(lab.pid, "VmRSS")
    reset_peak(lab.pid)
    threads = [threading.Thread(target=push) for _ in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    peak = status(lab.pid, "VmHWM")
    print(f"pre-login flood: {connections} connections x up to {per_connection >> 20} MB: "
          f"RSS {before // 1024} MB before, peak {peak // 1024} MB, {sum(refused)} refused")


def cancel_long_query(lab):
    con = lab.connect(autocommit=True)
    cur = con.cursor()
    outcome = {}

    def run():
        try:
            cur.execute(LONG_QUERY)
            outcome["rows"] = cur.fetchall()
        except pyodbc.Error as e:
            outcome["error"] = e.args[0]

    t = threading.Thread(target=run)
    t.start()
    time.sleep(1.0)
    start = time.monotonic()
    cur.cancel()
    t.join()
    took = time.monotonic() - start
    after = con.cursor().execute("select count(*) from customer").fetchone()[0]
    print(f"cancel of a long query: {took * 1000:.0f} ms from cancel to return ({outcome}); "
          f"the connection then answers: {after} customers")

    con.timeout = 1
    start = time.monotonic()
    try:
        con.cursor().execute(LONG_QUERY)
    except pyodbc.Error as e:
        state = e.args[0]
    took = time.monotonic() - start
    con.timeout = 0
    again = con.cursor().execute("select 1").fetchone()[0]
    print(f"query timeout 1 s: returned after {took:.2f} s with {state}; connection still usable: {again == 1}")
    con.close()


def writes_per_second(lab, clients=16, seconds=5.0, own_transactions=False):
    idle = lab.connect(autocommit=False)         # opens a transaction and then does nothing
    idle.cursor().execute("select count(*) from popuptbl").fetchall()
    counts = [0] * clients
    errors = []
    stop = time.monotonic() + seconds

    def write(i):
        con = lab.connect(autocommit=not own_transactions)
        cur = con.cursor()
        while time.monotonic() < stop:
            try:
                cur.execute("insert into popuptbl (expiredate, width, height, url) values ('2000-01-01', 1, 1, 'probe')")
                if own_transactions:
                    con.commit()
                counts[i] += 1
            except pyodbc.Error as e:
                errors.append(e.args[0])
        con.close()

    threads = [threading.Thread(target=write, args=(i,)) for i in range(clients)]
    start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.monotonic() - start
    idle.rollback()
    idle.close()
    kind = "each in a transaction of its own (commit)" if own_transactions else "autocommit"
    print(f"writes with {clients} clients and one idle open transaction, {kind}: "
          f"{sum(counts) / took:.0f} writes/s, {len(errors)} errors {sorted(set(errors))[:3]}")


def two_transactions(lab, hold_seconds=2.0):
    """Two clients register at once: each reads, writes and holds its transaction a while."""
    results = {}

    def register(name):
        con = lab.connect(autocommit=False)
        cur = con.cursor()
        start = time.monotonic()
        try:
            cur.execute("select count(*) from popuptbl").fetchall()
            cur.execute(f"insert into popuptbl (expiredate, width, height, url) values ('2000-01-01', 2, 2, '{name}')")
            time.sleep(hold_seconds)   # the upload and folder renames of a registration
            con.commit()
            results[name] = f"committed after {time.monotonic() - start:.1f} s"
        except pyodbc.Error as e:
            results[name] = f"failed: {e.args}"
        con.close()

    threads = [threading.Thread(target=register, args=(n,)) for n in ("first", "second")]
    for t in threads:
        t.start()
        time.sleep(0.2)
    for t in threads:
        t.join()
    print(f"two transactions writing at once, each held {hold_seconds:.0f} s: {results}")


def long_result(lab, rows=780000):
    con = lab.connect(autocommit=True)
    cur = con.cursor()
    before = status(lab.pid, "VmRSS")
    reset_peak(lab.pid)
    start = time.monotonic()
    cur.execute(f"select top {rows} a.uid, b.uid, c.uid, d.customername, e.userid from customer a cross join "
                "customer b cross join customer c cross join customer d cross join customer e")
    n = 0
    while True:
        batch = cur.fetchmany(10000)
        if not batch:
            break
        n += len(batch)
    took = time.monotonic() - start
    peak = status(lab.pid, "VmHWM")
    print(f"{n} rows read in {took:.1f} s: lab RSS {before // 1024} MB before, peak {peak // 1024} MB")
    con.close()


def descriptors_run_out(binary, root):
    lab = Lab(binary, root, files_limit=48)
    socks = []
    for _ in range(80):
        try:
            socks.append(socket.create_connection((HOST, lab.db_port), timeout=2))
        except OSError:
            break
    time.sleep(0.5)
    cpu0 = cpu_seconds(lab.pid)
    time.sleep(3.0)
    cpu = cpu_seconds(lab.pid) - cpu0
    for s in socks:
        s.close()
    time.sleep(1.5)
    try:
        ok = lab.connect(autocommit=True).cursor().execute("select 1").fetchone()[0] == 1
    except pyodbc.Error as e:
        ok = e.args
    print(f"descriptors run out ({len(socks)} connections, limit 48): lab used {cpu:.2f} s CPU in 3 s; "
          f"after they closed a login works: {ok}")
    lab.stop()


def web_probes(lab, root):
    base = f"http://{HOST}:{lab.web_port}"
    slow = []
    for _ in range(100):
        s = socket.create_connection((HOST, lab.web_port))
        s.sendall(b"GET /board/list.asp HTTP/1.1\r\nHost: x\r\n")   # and never more
        slow.append(s)
    start = time.monotonic()
    with urllib.request.urlopen(base + "/board/list.asp", timeout=30) as r:
        status_code = r.status
    took = time.monotonic() - start
    for s in slow:
        s.close()
    print(f"web: with 100 slow clients a page took {took * 1000:.0f} ms (status {status_code})")

    reset_peak(lab.pid)
    before = status(lab.pid, "VmRSS")
    s = socket.create_connection((HOST, lab.web_port))
    size = 300 << 20
    s.sendall(f"POST /board/list.asp HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              f"Content-Length: {size}\r\n\r\n".encode())
    chunk = b"a" * (1 << 20)
    sent = 0
    try:
        while sent < size:
            s.sendall(chunk)
            sent += len(chunk)
    except OSError:
        pass
    s.settimeout(30)
    try:
        reply = s.recv(200).split(b"\r\n")[0].decode()
    except OSError as e:
        reply = str(e)
    s.close()
    print(f"web: a 300 MB POST got '{reply}' after {sent >> 20} MB; lab RSS {before // 1024} MB before, "
          f"peak {status(lab.pid, 'VmHWM') // 1024} MB")

    folder = os.path.join(root, "ftp", "probe")
    os.makedirs(folder, exist_ok=True)
    files = {"evil.jpg": "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>",
             "evil.svg": "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>",
             "page.html": "<html><script>alert(1)</script></html>"}
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
        with urllib.request.urlopen(f"{base}/tmp_client/probe/{name}") as r:
            print(f"web: /tmp_client/probe/{name} -> Content-Type {r.headers['Content-Type']}, "
                  f"nosniff {r.headers['X-Content-Type-Options']}, "
                  f"Content-Disposition {r.headers['Content-Disposition']}")


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as root:
        lab = Lab(binary, root)
        try:
            prelogin_flood(lab)
            cancel_long_query(lab)
            writes_per_second(lab)
            writes_per_second(lab, own_transactions=True)
            two_transactions(lab)
            long_result(lab)
            web_probes(lab, root)
        finally:
            lab.stop()
    with tempfile.TemporaryDirectory() as root:
        descriptors_run_out(binary, root)


if __name__ == "__main__":
    main()
