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
        : FJump(jumpNs)
    {
    }

    void Reset() { FHave = false; }
    bool Valid() const { return FHave; }

    void Observe(std::int64_t originNs)
    {
        const std::int64_t diff = originNs - FEstimate;
        if (!FHave || diff > FJump || diff < -FJump) {
            FEstimate = originNs;
            FResidue = 0;
            FHave = true;
            return;
        }
        // estimate += diff / 16, keeping the remainder so small steady
        // offsets are not lost to rounding
        FResidue += diff;
        FEstimate += FResidue / 16;
        FResidue %= 16;
    }

    std::int64_t OriginNs() const { return FEstimate; }

private:
    std::int64_t FJump;
    bool FHave = false;
    std::int64_t FEstimate = 0;
    std::int64_t FResidue = 0;
};
