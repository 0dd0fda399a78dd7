/*
 * Writes a small but valid PNG that decodes to a very large image. Every row is a filter byte
 * followed by zero bits, so deflate squeezes the whole pixel stream to a few kilobytes. The file
 * holds three chunks, IHDR, IDAT and IEND, each with a big-endian length and a CRC over its type
 * and data.
 */
#include "support/png_bomb.h"

#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

namespace halvane::testing {

namespace {

void put32(std::string& out, uint32_t v) {
    // PNG numbers are big-endian, so the high byte goes first.
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    // The CRC covers the four type bytes and the data, not the length.
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

void write_png_bomb(const std::filesystem::path& p, uint32_t width, uint32_t height) {
    std::string ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, deflate, no filter, not interlaced
    // Each row: filter type 0, then the row's bits, all zero.
    const size_t row = 1 + (size_t(width) + 7) / 8;
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const std::vector<unsigned char> zeros(row, 0);
    std::string idat;
    std::vector<unsigned char> buf(1 << 16);
    // The loop runs height + 1 times: the last pass feeds no input and asks for Z_FINISH, which
    // ends the stream.
    for (uint32_t y = 0; y <= height; ++y) {
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = y < height ? uInt(row) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = buf.data();
            z.avail_out = uInt(buf.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << png;
}

}  // namespace halvane::testing
