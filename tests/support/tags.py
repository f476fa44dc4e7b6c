#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# An independent reader and writer of tags for the tests: mutagen, not TagLib.
#   tags.py write FILE PICTURE [TITLE]
#                                sets the test's tags (ID3v2.3 in UTF-16 for MP3) and a cover;
#                                TITLE in place of the usual title
#   tags.py set FILE KEY=VALUE...
#                                adds tags: Vorbis comments as given (a key given twice holds two
#                                values), or for MP3 the ID3v2.4 frames TRCK (TRACKNUMBER), TPOS
#                                (DISCNUMBER) and TPE1 (ARTIST, each value given)
#   tags.py read FILE [PICTURE]  prints what it finds as one JSON object; the first picture's
#                                bytes go to PICTURE where that is given
#   tags.py gains FILE           prints its gain tags by the names the type keeps them under
#                                (and an Opus file's header gain in dB) as one JSON object
#   tags.py setgains FILE K=V... sets tags as a tagger would (Vorbis comments, ID3 TXXX)
#   tags.py headergain FILE DB   sets an Opus file's header output gain
import base64
import io
import json
import struct
import sys

import mutagen
from mutagen.flac import Picture
from mutagen.id3 import APIC, ID3, TALB, TCON, TDRC, TIT2, TPE1, TPOS, TRCK, TXXX
from mutagen.mp4 import MP4, MP4Cover
from mutagen.ogg import OggPage

TAGS = {"title": "Tëst Title 日本", "artist": "Ärtist", "album": "Album", "tracknumber": "3",
        "date": "2021", "genre": "Jazz"}
ID3_FRAMES = {"title": "TIT2", "artist": "TPE1", "album": "TALB", "tracknumber": "TRCK",
              "date": "TDRC", "genre": "TCON"}
MP4_ITEMS = {"title": "\xa9nam", "artist": "\xa9ART", "album": "\xa9alb", "date": "\xa9day",
             "genre": "\xa9gen"}


def write(path, picture_path, title=None):
    if title is not None:
        TAGS["title"] = title
    data = open(picture_path, "rb").read()
    audio = mutagen.File(path)
    if isinstance(audio, MP4):
        if audio.tags is None:
            audio.add_tags()
        audio.tags.clear()
        for key, item in MP4_ITEMS.items():
            audio.tags[item] = [TAGS[key]]
        audio.tags["trkn"] = [(int(TAGS["tracknumber"]), 0)]
        audio.tags["covr"] = [MP4Cover(data, imageformat=MP4Cover.FORMAT_PNG)]
        audio.save()
        return
    if isinstance(audio.tags, ID3) or audio.tags is None and path.endswith((".mp3", ".mp2")):
        tags = ID3()
        for key, frame in ((TIT2, "title"), (TPE1, "artist"), (TALB, "album"),
                           (TRCK, "tracknumber"), (TDRC, "date"), (TCON, "genre")):
            tags.add(key(encoding=1, text=TAGS[frame]))
        tags.add(APIC(encoding=1, mime="image/png", type=3, desc="cover", data=data))
        tags.save(path, v2_version=3)
        return
    audio.delete()
    for key, value in TAGS.items():
        audio[key] = value
    picture = Picture()
    picture.type, picture.mime, picture.desc, picture.data = 3, "image/png", "cover", data
    if hasattr(audio, "add_picture"):
        audio.add_picture(picture)
    else:
        audio["metadata_block_picture"] = base64.b64encode(picture.write()).decode("ascii")
    audio.save()


def set_tags(path, pairs):
    audio = mutagen.File(path)
    given = {}
    for pair in pairs:
        key, value = pair.split("=", 1)
        given.setdefault(key, []).append(value)
    if path.endswith(".mp3"):
        tags = audio.tags if audio.tags is not None else ID3()
        for key, frame in (("TRACKNUMBER", TRCK), ("DISCNUMBER", TPOS), ("ARTIST", TPE1)):
            if key in given:
                tags.add(frame(encoding=3, text=given[key]))
        tags.save(path, v2_version=4)
        return
    for key, values in given.items():
        audio[key] = values
    audio.save()


def read(path, picture_path=None):
    audio = mutagen.File(path)
    found = {"pictures": [], "id3": None, "encodings": []}
    tags = audio.tags
    if isinstance(audio, MP4) and tags is not None:
        for key, item in MP4_ITEMS.items():
            if item in tags:
                found[key] = str(tags[item][0])
        if "trkn" in tags:
            found["tracknumber"] = str(tags["trkn"][0][0])
            found["trkn"] = list(tags["trkn"][0])
        if "disk" in tags:
            found["disk"] = list(tags["disk"][0])
        found["values"] = {key: [str(v) for v in tags[item]] for key, item in MP4_ITEMS.items()
                           if item in tags}
        found["pictures"] = [len(c) for c in tags.get("covr", [])]
    elif isinstance(tags, ID3):
        found["id3"] = tags.version[1]
        for key, frame in ID3_FRAMES.items():
            if frame in tags:
                found[key] = str(tags[frame].text[0])
                found["encodings"].append(int(tags[frame].encoding))
        found["values"] = {key: [str(v) for v in tags[frame].text]
                           for key, frame in ID3_FRAMES.items() if frame in tags}
        if "TPOS" in tags:
            found["discnumber"] = str(tags["TPOS"].text[0])
        found["pictures"] = [len(p.data) for p in tags.getall("APIC")]
        found["mimes"] = [p.mime for p in tags.getall("APIC")]
    elif tags is not None:
        for key in TAGS:
            if key in tags:
                found[key] = tags[key][0]
        found["values"] = {key: list(tags[key]) for key in TAGS if key in tags}
        if hasattr(audio, "pictures"):
            found["pictures"] = [len(p.data) for p in audio.pictures]
        for block in tags.get("metadata_block_picture", []):
            found["pictures"].append(len(Picture(base64.b64decode(block)).data))
    if picture_path:
        first = None
        if isinstance(audio, MP4) and tags is not None and tags.get("covr"):
            first = bytes(tags["covr"][0])
        elif isinstance(tags, ID3) and tags.getall("APIC"):
            first = tags.getall("APIC")[0].data
        elif getattr(audio, "pictures", None):
            first = audio.pictures[0].data
        elif tags is not None and tags.get("metadata_block_picture"):
            first = Picture(base64.b64decode(tags["metadata_block_picture"][0])).data
        if first is not None:
            open(picture_path, "wb").write(first)
    print(json.dumps(found))


GAIN_WORDS = ("replaygain", "r128")


def gains(path):
    audio = mutagen.File(path)
    found = {"tags": {}}
    for key, value in (audio.tags or {}).items():
        if not any(word in key.lower() for word in GAIN_WORDS):
            continue
        if isinstance(value, list):
            value = value[0]
        if hasattr(value, "text"):
            value = value.text[0]
        if isinstance(value, bytes):
            value = value.decode("utf-8")
        found["tags"][key] = str(value)
    if path.endswith(".opus"):
        with open(path, "rb") as f:
            head = f.read(4096)
        start = head.index(b"OpusHead")
        found["header_gain"] = struct.unpack_from("<h", head, start + 16)[0] / 256.0
    print(json.dumps(found))


def setgains(path, pairs):
    audio = mutagen.File(path)
    if isinstance(audio.tags, ID3) or path.endswith(".mp3"):
        tags = ID3(path) if audio.tags is not None else ID3()
        for pair in pairs:
            key, value = pair.split("=", 1)
            tags.add(TXXX(encoding=3, desc=key, text=value))
        tags.save(path)
        return
    for pair in pairs:
        key, value = pair.split("=", 1)
        audio[key] = value
    audio.save()


def headergain(path, decibels):
    with open(path, "rb") as f:
        data = f.read()
    fileobj = io.BytesIO(data)
    page = OggPage(fileobj)
    packet = bytearray(page.packets[0])
    struct.pack_into("<h", packet, 16, int(round(float(decibels) * 256)))
    page.packets[0] = bytes(packet)
    with open(path, "wb") as f:
        f.write(page.write() + data[fileobj.tell():])


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(*sys.argv[2:5])
    elif sys.argv[1] == "set":
        set_tags(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "gains":
        gains(sys.argv[2])
    elif sys.argv[1] == "setgains":
        setgains(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "headergain":
        headergain(sys.argv[2], sys.argv[3])
    else:
        read(*sys.argv[2:4])
