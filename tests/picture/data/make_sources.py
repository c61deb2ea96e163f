#!/usr/bin/env python3
"""Writes the plain PPM pictures the PCX fixtures are made from."""


def write_ppm(name, width, height, colours, index_of):
    with open(name, "w") as out:
        out.write(f"P3\n{width} {height}\n255\n")
        for y in range(height):
            pixels = (colours[index_of(x, y)] for x in range(width))
            out.write(" ".join(f"{r} {g} {b}" for r, g, b in pixels) + "\n")


# Two colours that are neither black nor white: the reader must still give 0 and 255.
write_ppm("two.ppm", 13, 5, [(200, 30, 30), (250, 240, 20)],
          lambda x, y: (x * 3 + y) % 7 % 2)
write_ppm("four.ppm", 13, 5, [(0, 0, 128), (255, 255, 255), (0, 160, 0), (90, 20, 60)],
          lambda x, y: (x + 2 * y) % 4)
write_ppm("sixteen.ppm", 21, 6, [(i * 16, 255 - i * 13, (i * 71) % 256) for i in range(16)],
          lambda x, y: (x * 5 + y * 3) % 16)
write_ppm("colours.ppm", 37, 9, [((i * 37) % 256, (i * 91 + 7) % 256, (i * 13 + 100) % 256) for i in range(200)],
          lambda x, y: (x * 7 + y * 29) % 200)
