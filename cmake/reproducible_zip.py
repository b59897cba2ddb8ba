#!/usr/bin/env python3
"""Writes a zip of files whose bytes depend on their contents alone: entries in the order
given, each dated SOURCE_DATE_EPOCH (in UTC), mode 0755 for programs and 0644 otherwise, and
no extra fields (no owner, no local time). Usage: reproducible_zip.py ZIP DIR FILE..."""
import os
import sys
import time
import zipfile

zip_path, folder, names = sys.argv[1], sys.argv[2], sys.argv[3:]
stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
# A zip's dates start in 1980.
stamp = max(stamp, (1980, 1, 1, 0, 0, 0))
with zipfile.ZipFile(zip_path + ".partial", "w") as out:
    for name in names:
        entry = zipfile.ZipInfo(name, stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 3  # Unix, so the mode below is read
        mode = 0o755 if os.access(os.path.join(folder, name), os.X_OK) else 0o644
        entry.external_attr = (0o100000 | mode) << 16
        with open(os.path.join(folder, name), "rb") as source:
            out.writestr(entry, source.read(), compresslevel=9)
os.replace(zip_path + ".partial", zip_path)
