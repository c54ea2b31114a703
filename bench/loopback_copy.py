#!/usr/bin/env python3
"""The reference for bench/download.sh: a minimal copier that sends every file below SOURCE
through one loopback TCP connection (length, name, bytes) and writes them below TARGET.
Prints the seconds taken from connect to the last file closed.
  loopback_copy.py SOURCE TARGET"""
import os
import socket
import struct
import sys
import threading
import time

CHUNK = 1 << 20


def send(listener, source):
    conn, _ = listener.accept()
    with conn:
        for root, _, names in os.walk(source):
            for name in sorted(names):
                path = os.path.join(root, name)
                rel = os.path.relpath(path, source).encode()
                size = os.path.getsize(path)
                conn.sendall(struct.pack(">IQ", len(rel), size) + rel)
                with open(path, "rb") as f:
                    while True:
                        block = f.read(CHUNK)
                        if not block:
                            break
                        conn.sendall(block)


def recv_exact(conn, n):
    out = bytearray()
    while len(out) < n:
        got = conn.recv(min(CHUNK, n - len(out)))
        if not got:
            raise EOFError
        out += got
    return bytes(out)


def main():
    source, target = sys.argv[1], sys.argv[2]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    sender = threading.Thread(target=send, args=(listener, source))
    sender.start()
    started = time.monotonic()
    conn = socket.create_connection(listener.getsockname())
    buffer = bytearray(CHUNK)
    with conn:
        while True:
            try:
                name_len, size = struct.unpack(">IQ", recv_exact(conn, 12))
            except EOFError:
                break
            rel = recv_exact(conn, name_len).decode()
            path = os.path.join(target, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            left = size
            with open(path, "wb") as f:
                view = memoryview(buffer)
                while left:
                    n = conn.recv_into(view, min(CHUNK, left))
                    if n == 0:
                        raise EOFError
                    f.write(view[:n])
                    left -= n
    print("%.3f" % (time.monotonic() - started))
    sender.join()


main()
