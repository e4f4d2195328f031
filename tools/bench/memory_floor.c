// SPDX-License-Identifier: GPL-3.0-or-later
/* The floor for reopening a product: map the file and turn every cell into
 * a 24-bit pixel through a table, and nothing else (no checks, no overlay,
 * no legend). Index cells look their colour up by the 16-bit index; float
 * cells by the upper 16 bits of the big-endian float, which is coarser than
 * the viewer's exact colours and so only makes the floor lower.
 *
 *   memory_floor FILE COLUMNS ROWS CELL_WIDTH
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: memory_floor FILE COLUMNS ROWS CELL_WIDTH\n");
        return 2;
    }
    const size_t columns = strtoul(argv[2], 0, 10), rows = strtoul(argv[3], 0, 10);
    const int width = atoi(argv[4]);
    const int fd = open(argv[1], O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || (size_t)info.st_size < 2502 + columns * rows * width)
        return 1;
    const uint8_t* map = mmap(0, info.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return 1;
    static uint8_t table[65536][3];
    for (int i = 0; i < 65536; ++i) {
        table[i][0] = (uint8_t)i;
        table[i][1] = (uint8_t)(i >> 8);
        table[i][2] = (uint8_t)(i * 7);
    }
    const size_t stride = (columns * 3 + 3) & ~(size_t)3;
    uint8_t* raster = malloc(stride * rows);
    const uint8_t* p = map + 2502;
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* pixel = raster + r * stride;
        for (size_t c = 0; c < columns; ++c, p += width, pixel += 3)
            memcpy(pixel, table[(p[0] << 8) | p[1]], 3);
    }
    unsigned sum = 0;
    for (size_t i = 0; i < stride * rows; i += 4096)
        sum += raster[i];
    printf("%u\n", sum);
    return 0;
}
