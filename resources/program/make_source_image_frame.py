#!/usr/bin/env python3
# Writes pictures-source-image.txt: the source image palette's picture, a white square whose
# pixels the program replaces with the source image's thumbnail.
SIZE = 96
rows = ['        "' + "00FFFFFF" * SIZE + '"' for _ in range(SIZE)]
with open(__file__.replace("make_source_image_frame.py", "pictures-source-image.txt"), "w") as f:
    f.write("# The source image palette's picture, written by make_source_image_frame.py: do not edit.\n")
    f.write('PICTURE 1209 "source image" {\n    size %d %d\n    rows\n' % (SIZE, SIZE))
    f.write("\n".join(rows) + "\n}\n")
