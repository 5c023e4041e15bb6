#!/usr/bin/python3
"""Layered image files as two outside readers list them, for the tests to compare.

layers psd-tools FILE   one line per layer, bottom first: "kind|name|left|top|right|bottom|blend|
                        visible|digest", kind "group-begin"/"group-end" around a group's layers,
                        digest a hash of the layer's RGBA pixels (or "-")
layers magick FILE      one line per layer as ImageMagick reads it: "name|left|top|width|height|
                        compose|digest"
composite TOOL FILE     "WIDTH HEIGHT" and a digest of the composite RGB pixels
layered-composite FILE  "WIDTH HEIGHT" and one line per row of RRGGBBAA: the composite psd-tools
                        makes of the file's visible layers (not the file's merged image)
write-magick FILE       has ImageMagick write a small layered file and prints nothing
write-psd-tools FILE    has psd-tools write a 12 x 10 file of one layer "Oval" (8 x 6 at 3, 2:
                        an opaque oval of #C8280A, clear around it, its top middle pixel #0A141E
                        half covered), its transparency channel first, and prints nothing
write-cmyk FILE [ICC]   has psd-tools write a 12 x 10 CMYK file, its background without ink,
                        of one layer "Ink" (8 x 6 at 3, 2) of inks C 0, M 200, Y 255, K 0, its
                        first column clear; ICC, a profile file, is embedded. Prints nothing
A missing tool ends with status 2 and says which.
"""
import hashlib
import os
import subprocess
import sys

CONVERT = "/usr/bin/convert"


def fail(message):
    print(message)
    sys.exit(2)


def psd_tools():
    try:
        import psd_tools
    except ImportError:
        fail("psd-tools is missing: install python3-psd-tools")
    return psd_tools


def digest(data):
    return hashlib.sha1(data).hexdigest()[:16]


def layers_psd_tools(path):
    psd = psd_tools().PSDImage.open(path)

    def walk(group):
        for layer in group:
            if layer.is_group():
                print("group-begin|%s|%s" % (layer.name, layer.visible))
                walk(layer)
                print("group-end|%s" % layer.name)
                continue
            image = layer.topil()
            pixels = "-" if image is None else digest(image.convert("RGBA").tobytes())
            blend = str(layer.blend_mode).split(".")[-1]
            print("layer|%s|%d|%d|%d|%d|%s|%s|%s" % (layer.name, layer.left, layer.top,
                                                    layer.right, layer.bottom, blend,
                                                    layer.visible, pixels))
    walk(psd)


def layers_magick(path):
    if not os.access(CONVERT, os.X_OK):
        fail("ImageMagick is missing: install imagemagick")
    out = subprocess.run(["/usr/bin/identify", "-format", "%[label]|%X|%Y|%w|%h|%[compose]\n",
                          path], capture_output=True, text=True, check=True).stdout
    lines = out.strip().split("\n")
    # Frame 0 is the composite.
    for i, line in enumerate(lines[1:], start=1):
        data = subprocess.run([CONVERT, "%s[%d]" % (path, i), "-depth", "8", "rgba:-"],
                              capture_output=True, check=True).stdout
        print("%s|%s" % (line, digest(data)))


def composite(tool, path):
    if tool == "psd-tools":
        image = psd_tools().PSDImage.open(path).topil().convert("RGB")
        print("%d %d %s" % (image.size[0], image.size[1], digest(image.tobytes())))
    else:
        out = subprocess.run([CONVERT, path + "[0]", "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path + "[0]"],
                              capture_output=True, text=True, check=True).stdout
        print("%s %s" % (size, digest(out)))


def layered_composite(path):
    image = psd_tools().PSDImage.open(path).composite(force=True).convert("RGBA")
    width, height = image.size
    data = image.tobytes()
    print("%d %d" % (width, height))
    for y in range(height):
        row = data[4 * width * y:4 * width * (y + 1)]
        print("".join("%02X%02X%02X%02X" % tuple(row[4 * x:4 * x + 4]) for x in range(width)))


def write_magick(path):
    # Two layers of their own sizes and places over a flat background.
    subprocess.run([CONVERT, "-size", "40x30", "xc:#336699",
                    "(", "-size", "40x30", "xc:#336699", ")",
                    "(", "-size", "10x8", "gradient:red-blue", "-set", "page", "+5+4",
                    "-set", "label", "Gradient", ")",
                    "(", "-size", "6x6", "xc:#00FF00", "-alpha", "set", "-channel", "A",
                    "-evaluate", "set", "50%", "+channel", "-set", "page", "+20+10",
                    "-set", "label", "Half", ")",
                    "-depth", "8", path], check=True)


def write_psd_tools(path):
    tools = psd_tools()
    from psd_tools.constants import ChannelID, Compression
    from psd_tools.psd import layer_and_mask as records
    from PIL import Image, ImageDraw
    oval = Image.new("RGBA", (8, 6), (0, 0, 0, 0))
    ImageDraw.Draw(oval).ellipse((0, 0, 7, 5), fill=(200, 40, 10, 255))
    oval.putpixel((4, 0), (10, 20, 30, 128))
    planes = [(ChannelID.TRANSPARENCY_MASK, "A"), (ChannelID.CHANNEL_0, "R"),
              (ChannelID.CHANNEL_1, "G"), (ChannelID.CHANNEL_2, "B")]
    data = [oval.getchannel(band).tobytes() for _, band in planes]
    psd = tools.PSDImage.frompil(Image.new("RGB", (12, 10), (255, 255, 255)))._record
    record = records.LayerRecord(top=2, left=3, bottom=8, right=11, name="Oval",
                                 channel_info=[records.ChannelInfo(id, len(d) + 2)
                                               for (id, _), d in zip(planes, data)])
    channels = records.ChannelDataList([records.ChannelData(Compression.RAW, d) for d in data])
    psd.layer_and_mask_information.layer_info = records.LayerInfo(
        layer_count=1, layer_records=records.LayerRecords([record]),
        channel_image_data=records.ChannelImageData([channels]))
    with open(path, "wb") as out:
        psd.write(out)


def write_cmyk(path, profile=None):
    tools = psd_tools()
    from psd_tools.constants import ChannelID, Compression
    from psd_tools.psd import image_resources as resources
    from psd_tools.psd import layer_and_mask as records
    width, height = 8, 6
    clear_column = bytes(0 if x == 0 else 255 for x in range(width))
    # Inks are stored as their complements: 255 is no ink.
    planes = [(ChannelID.TRANSPARENCY_MASK, clear_column * height),
              (ChannelID.CHANNEL_0, bytes([255]) * (width * height)),
              (ChannelID.CHANNEL_1, bytes([255 - 200]) * (width * height)),
              (ChannelID.CHANNEL_2, bytes([0]) * (width * height)),
              (ChannelID.CHANNEL_3, bytes([255]) * (width * height))]
    from PIL import Image
    psd = tools.PSDImage.frompil(Image.new("CMYK", (12, 10), (0, 0, 0, 0)))._record
    if profile:
        with open(profile, "rb") as f:
            psd.image_resources[1039] = resources.ImageResource(key=1039, data=f.read())
    record = records.LayerRecord(top=2, left=3, bottom=2 + height, right=3 + width, name="Ink",
                                 channel_info=[records.ChannelInfo(id, len(d) + 2)
                                               for id, d in planes])
    channels = records.ChannelDataList([records.ChannelData(Compression.RAW, d) for _, d in planes])
    psd.layer_and_mask_information.layer_info = records.LayerInfo(
        layer_count=1, layer_records=records.LayerRecords([record]),
        channel_image_data=records.ChannelImageData([channels]))
    with open(path, "wb") as out:
        psd.write(out)


def main():
    args = sys.argv[1:]
    if args[0] == "layers":
        (layers_psd_tools if args[1] == "psd-tools" else layers_magick)(args[2])
    elif args[0] == "composite":
        composite(args[1], args[2])
    elif args[0] == "layered-composite":
        layered_composite(args[1])
    elif args[0] == "write-magick":
        write_magick(args[1])
    elif args[0] == "write-psd-tools":
        write_psd_tools(args[1])
    elif args[0] == "write-cmyk":
        write_cmyk(args[1], args[2] if len(args) > 2 else None)


if __name__ == "__main__":
    main()
