#!/usr/bin/python3
"""Writes tickvault_pairs.msgpack: a cmd=get answer of the Tickvault server,
[key, record] pairs packed with Debian's python3-msgpack, for the client's
answer-shape test. Run it again only to change the fixture."""
import os

import msgpack

PAIRS = [
    ["600519", {"date": 20250102, "open": 12.0, "high": 12.8, "low": 11.9, "close": 12.5, "volume": 1000,
                "amount": 12500.0}],
    ["600519", {"date": 20250103, "open": 12.5, "high": 13.1, "low": 12.4, "close": 13, "volume": 2000,
                "amount": 26000.0}],
    ["600519", {"date": 20250106, "open": 13.0, "high": 13.2, "low": 12.6, "close": 12.75, "volume": 1500,
                "amount": 19125.0}],
]

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "tickvault_pairs.msgpack"), "wb") as out:
        out.write(msgpack.packb(PAIRS, use_bin_type=True))
