#include "listen/own_tone_gate.h"

#include <algorithm>

void TOwnToneGate::EndSounding(std::int64_t endNs)
{
    for (std::size_t i = 0; i < FCount; ++i)
        if (FSpans[i].EndNs == Sounding)
            FSpans[i].EndNs = std::max(FSpans[i].BeginNs, endNs) + FTailNs;
}

void TOwnToneGate::Take(TSpan span, std::int64_t nowNs)
{
    if (span.BeginNs == Sounding) {
        EndSounding(span.EndNs);
        return;
    }
    if (span.EndNs == Sounding)
        EndSounding(span.BeginNs);
    else
        span.EndNs += FTailNs;
    if (span.EndNs < nowNs)
        return;
    if (FCount < FSpans.size()) {
        FSpans[FCount++] = span;
        return;
    }
    // Full: the last span grows to cover this one too, which blocks the
    // gap between them as well: better deaf a moment than hearing itself.
    TSpan &last = FSpans[FCount - 1];
    last.BeginNs = std::min(last.BeginNs, span.BeginNs);
    last.EndNs = std::max(last.EndNs, span.EndNs);
}

bool TOwnToneGate::Blocks(std::int64_t ns)
{
    TSpan span;
    while (FIncoming.Pop(span))
        Take(span, ns);
    bool blocked = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < FCount; ++i) {
        if (FSpans[i].EndNs < ns)
            continue;
        if (FSpans[i].BeginNs <= ns)
            blocked = true;
        FSpans[kept++] = FSpans[i];
    }
    FCount = kept;
    return blocked;
}
