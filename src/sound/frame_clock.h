#pragma once

#include <cstdint>

// The steady-clock time at which a stream's frame 0 is heard, smoothed from
// the server's reports of the frame playing now. Each report is off by the
// server's and our own scheduling; the stream's timeline itself does not
// move, so a slow average removes the noise. A report far off means the
// timeline did move (a new stream, a server that reset its clock): start
// again from it.
class TFrameClock {
public:
    explicit TFrameClock(std::int64_t jumpNs = 3'000'000)
        : jump(jumpNs)
    {
    }

    void reset() { have = false; }
    bool valid() const { return have; }

    void observe(std::int64_t originNs)
    {
        const std::int64_t diff = originNs - estimate;
        if (!have || diff > jump || diff < -jump) {
            estimate = originNs;
            residue = 0;
            have = true;
            return;
        }
        // estimate += diff / 16, keeping the remainder so small steady
        // offsets are not lost to rounding
        residue += diff;
        estimate += residue / 16;
        residue %= 16;
    }

    std::int64_t originNs() const { return estimate; }

private:
    std::int64_t jump;
    bool have = false;
    std::int64_t estimate = 0;
    std::int64_t residue = 0;
};
