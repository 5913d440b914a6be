#ifndef BENCH_FLOOD_H
#define BENCH_FLOOD_H

#include <cstdlib>
#include <cstring>

// What the flooding stand-in prints, shared with the probe that checks the
// last value the bridge saw.
namespace Flood {

inline long envNumber(const char *name, long fallback)
{
    const char *text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

inline long lines()
{
    return envNumber("BENCH_FLOOD_LINES", 200000);
}

// "climb": the percentage rises from 0 to 100 once over the whole run, as a
// transfer reports it (about a hundred changes). "cycle": it climbs again
// every 2,020 lines, so that the panel's handlers run on every tenth
// progress line; a stress case, not what a flashing program prints.
inline bool cycling()
{
    const char *pattern = std::getenv("BENCH_FLOOD_PATTERN");
    return pattern && std::strcmp(pattern, "cycle") == 0;
}

// Every even-numbered line is a progress line.
inline bool isProgressLine(long i)
{
    return i % 2 == 0;
}

inline long percentage(long i, long total, bool cycle)
{
    return cycle ? (i / 20 + 1) % 101 : (long long)i * 101 / total;
}

inline long lastPercentage()
{
    const long total = lines();
    const long last = (total - 1) - ((total - 1) % 2);
    return percentage(last, total, cycling());
}

} // namespace Flood

#endif // BENCH_FLOOD_H
