// Stand-in for the flashing program that writes its output as fast as it
// can: BENCH_FLOOD_LINES lines (default 200000) of progress reports and
// chatter, in pieces of random sizes, always the same for the same
// BENCH_FLOOD_SEED. Its arguments are ignored, so it can sit in the working
// directory as ./eflash.exe.
#include "flood.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

namespace {

bool writeAll(const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(1, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace

int main()
{
    const long lines = Flood::lines();
    const bool cycle = Flood::cycling();
    std::mt19937 random(static_cast<unsigned>(Flood::envNumber("BENCH_FLOOD_SEED", 1607)));

    // Chatter as a verbose transfer tool prints it: plain words, CR LF and LF
    // ends, a "%" that is no progress, non-ASCII text; never "Complete:" or
    // "ERROR", so that the run counts as a success.
    static const char *const noise[] = {
        "Sending block to device\r\n",
        "Erasing sector 0x0004f000 ... ok\r\n",
        "Verifying block checksum 7f3a 100% match\n",
        "  retry 0 of 3, link quality 97 %\r\n",
        "Temps \xc3\xa9"
        "coul\xc3\xa9 : 12 ms \xe2\x80\x94 d\xc3\xa9"
        "bit 1,2 Mo/s\r\n",
        "\r\n",
        "Writing flash: block acknowledged\n",
    };
    constexpr int noiseCount = sizeof(noise) / sizeof(noise[0]);

    std::string text;
    text.reserve(size_t(lines) * 40);
    char progress[64];
    for (long i = 0; i < lines; ++i) {
        if (Flood::isProgressLine(i)) {
            const long value = Flood::percentage(i, lines, cycle);
            std::snprintf(progress, sizeof progress, "Writing flash: Complete: %ld%%\r\n", value);
            text += progress;
        } else {
            text += noise[random() % noiseCount];
        }
    }

    // Pieces from 1 byte to 8 KiB, cut anywhere, lines included.
    std::uniform_int_distribution<size_t> pieceSize(1, 8192);
    size_t at = 0;
    while (at < text.size()) {
        const size_t piece = std::min(pieceSize(random), text.size() - at);
        if (!writeAll(text.data() + at, piece))
            return 1;
        at += piece;
    }
    return 0;
}
