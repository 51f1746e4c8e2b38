#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_write_ahead_log: databases in WAL mode with
their logs, made by the SQLite library with automatic checkpoints off and the
log copied while the connection is still open (closing would checkpoint it
away), plus a few pairs damaged on purpose.

Each seed is the harness's input: a 4-byte little-endian word (the database
file's length N in its low 30 bits; the top bits ask the harness to make the
log's checksums valid, and to give every frame the header's salts), N bytes
of the database file, then the log.

  fuzz/make-wal-seeds.py [OUT_DIR]     (default fuzz/corpus/wal)
"""
import os
import sqlite3
import struct
import sys
import tempfile

HEADER = 32
FRAME_HEADER = 24


def make_pair(page_size, steps):
    """Runs `steps(conn)` on a new WAL database; returns (file, log) bytes."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "seed.db")
        conn = sqlite3.connect(path, isolation_level=None)
        conn.execute(f"PRAGMA page_size={page_size}")
        conn.execute("PRAGMA journal_mode=WAL")
        conn.execute("PRAGMA wal_autocheckpoint=0")
        steps(conn)
        with open(path, "rb") as f:
            database = f.read()
        with open(path + "-wal", "rb") as f:
            log = f.read()
        conn.close()
    return database, log


SEAL = 0x80000000
SAME_SALTS = 0x40000000


def seed(database, log, flags=0):
    return struct.pack("<I", len(database) | flags) + database + log


def checksum(data, big_endian, s1=0, s2=0):
    fmt = ">" if big_endian else "<"
    for at in range(0, len(data), 8):
        a, b = struct.unpack_from(fmt + "II", data, at)
        s1 = (s1 + a + s2) & 0xFFFFFFFF
        s2 = (s2 + b + s1) & 0xFFFFFFFF
    return s1, s2


def rewrite_log(log, big_endian=None, edit=None):
    """The log with its checksums recomputed (in the other byte order when
    `big_endian` says so) after `edit(number, header)` changed frame headers,
    so that the frames stay valid."""
    log = bytearray(log)
    magic, _, page_size = struct.unpack_from(">III", log, 0)
    if big_endian is None:
        big_endian = magic & 1 == 1
    struct.pack_into(">I", log, 0, 0x377F0683 if big_endian else 0x377F0682)
    running = checksum(bytes(log[:24]), big_endian)
    struct.pack_into(">II", log, 24, *running)
    frame_size = FRAME_HEADER + page_size
    number = 1
    for at in range(HEADER, len(log) - frame_size + 1, frame_size):
        header = bytearray(log[at:at + FRAME_HEADER])
        if edit:
            edit(number, header)
        log[at:at + FRAME_HEADER] = header
        running = checksum(bytes(header[:8]), big_endian, *running)
        running = checksum(bytes(log[at + FRAME_HEADER:at + frame_size]), big_endian, *running)
        struct.pack_into(">II", log, at + 16, *running)
        number += 1
    return bytes(log)


def messages(conn):
    conn.execute("CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, date INTEGER, handle_id INTEGER)")
    conn.execute("CREATE INDEX message_date ON message(date)")
    for i in range(8):
        conn.execute("INSERT INTO message(text, date, handle_id) VALUES (?, ?, ?)", (f"checkpointed {i}", i, i % 3))
    conn.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    conn.execute("BEGIN")
    for i in range(12):
        conn.execute("INSERT INTO message(text, date, handle_id) VALUES (?, ?, ?)", (f"in the log {i}", 100 + i, i))
    conn.execute("COMMIT")
    conn.execute("UPDATE message SET text = 'changed in the log' WHERE ROWID = 3")
    conn.execute("DELETE FROM message WHERE ROWID IN (5, 6)")


def never_checkpointed(conn):
    conn.execute("CREATE TABLE note (id INTEGER PRIMARY KEY, title TEXT, body BLOB)")
    conn.execute("INSERT INTO note(title, body) VALUES ('only in the log', x'00ff10')")
    conn.execute("INSERT INTO note(title, body) VALUES ('second', NULL)")


def overflow_and_free_pages(conn):
    conn.execute("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)")
    conn.execute("INSERT INTO t(b) VALUES (?)", ("x" * 1500,))
    conn.execute("INSERT INTO t(b) VALUES ('short')")
    conn.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    conn.execute("DELETE FROM t WHERE a = 1")
    conn.execute("INSERT INTO t(b) VALUES (?)", ("y" * 700,))


def two_generations(conn):
    conn.execute("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)")
    conn.execute("BEGIN")
    for i in range(10):
        conn.execute("INSERT INTO t(b) VALUES (?)", (f"first generation {i}" * 3,))
    conn.execute("COMMIT")
    # RESTART leaves the old frames in place; the next write starts the log
    # over with new salts, so the tail is an earlier generation.
    conn.execute("PRAGMA wal_checkpoint(RESTART)")
    conn.execute("INSERT INTO t(b) VALUES ('second generation')")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "wal")
    os.makedirs(out, exist_ok=True)
    seeds = {}

    database, log = make_pair(512, messages)
    seeds["messages_checkpoint_then_log"] = seed(database, log)
    seeds["messages_big_endian_checksums"] = seed(database, rewrite_log(log, big_endian=True))
    seeds["messages_sealed"] = seed(database, log, SEAL)
    # Page numbers beyond the file and commits of 0 or huge sizes, checksums kept valid.
    page_size = struct.unpack_from(">I", log, 8)[0]
    frames = (len(log) - HEADER) // (FRAME_HEADER + page_size)

    def beyond(number, header):
        if number == 2:
            struct.pack_into(">I", header, 0, 0x7FFFFFFF)

    def huge_commit(number, header):
        if number == frames:
            struct.pack_into(">I", header, 4, 0xFFFFFFFF)

    def no_commit(number, header):
        struct.pack_into(">I", header, 4, 0)

    seeds["messages_page_beyond_file"] = seed(database, rewrite_log(log, edit=beyond))
    seeds["messages_huge_commit"] = seed(database, rewrite_log(log, edit=huge_commit))
    seeds["messages_no_commit"] = seed(database, rewrite_log(log, edit=no_commit))
    # Damaged: a byte of a middle frame changed (its checksum breaks with
    # commits after it), and the log cut inside a frame.
    broken = bytearray(log)
    broken[HEADER + (frames // 2) * (FRAME_HEADER + page_size) + FRAME_HEADER + 100] ^= 0x55
    seeds["messages_checksum_broken"] = seed(database, bytes(broken))
    seeds["messages_log_cut"] = seed(database, log[:len(log) - page_size // 2])

    database, log = make_pair(1024, never_checkpointed)
    seeds["never_checkpointed"] = seed(database, log)
    seeds["never_checkpointed_no_file"] = seed(b"", log)
    database, log = make_pair(512, overflow_and_free_pages)
    seeds["overflow_and_free_pages"] = seed(database, log)
    seeds["overflow_and_free_pages_sealed"] = seed(database, log, SEAL)
    database, log = make_pair(512, two_generations)
    seeds["two_generations"] = seed(database, log)
    seeds["two_generations_sealed_salts"] = seed(database, log, SEAL | SAME_SALTS)

    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
