#!/usr/bin/python3
"""One release archive: a single folder holding the given files, as .tar.gz
or .zip, the same bytes on every run for the same inputs.

  make-archive.py OUT EPOCH FOLDER SRC=NAME[:MODE] ...

OUT ends in .tar.gz or .zip; EPOCH (seconds) is every entry's time; each
file SRC is stored as FOLDER/NAME with MODE (octal, default 644).  Entries
are sorted by name, owned by root (0:0), and carry no other metadata.
"""
import gzip
import io
import sys
import tarfile
import time
import zipfile


def entries(folder, specs):
    out = []
    for spec in specs:
        src, _, rest = spec.partition("=")
        name, _, mode = rest.partition(":")
        with open(src, "rb") as f:
            data = f.read()
        out.append((folder + "/" + name, int(mode or "644", 8), data))
    return sorted(out)


def write_tar_gz(out, epoch, folder, files):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        def add(name, mode, data, kind):
            info = tarfile.TarInfo(name)
            info.type = kind
            info.mode = mode
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data) if data else None)
        add(folder, 0o755, b"", tarfile.DIRTYPE)
        for name, mode, data in files:
            add(name, mode, data, tarfile.REGTYPE)
    # No file name and a fixed time in the gzip header.
    with open(out, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f,
                                             compresslevel=9, mtime=epoch) as gz:
        gz.write(raw.getvalue())


def write_zip(out, epoch, folder, files):
    # Zip times have no zone: the epoch is written as UTC.
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip starts at 1980
    with zipfile.ZipFile(out, "w") as z:
        def add(name, mode, data, is_dir):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below count
            info.external_attr = ((0o40000 if is_dir else 0o100000) | mode) << 16
            if is_dir:
                info.external_attr |= 0x10  # MS-DOS directory flag
            info.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)
        add(folder + "/", 0o755, b"", True)
        for name, mode, data in files:
            add(name, mode, data, False)


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    out, epoch, folder, specs = argv[1], int(argv[2]), argv[3], argv[4:]
    files = entries(folder, specs)
    if out.endswith(".tar.gz"):
        write_tar_gz(out, epoch, folder, files)
    elif out.endswith(".zip"):
        write_zip(out, epoch, folder, files)
    else:
        sys.exit("make-archive.py: OUT must end in .tar.gz or .zip")


if __name__ == "__main__":
    main(sys.argv)
