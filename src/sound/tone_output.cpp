/*
 * Passes each call on to the sink, or drops it when there is none; starts and stops carry a time
 * while a TToneStamp has one set on the output.
 */
#include "sound/tone_output.h"

#include <utility>

void TToneOutput::StartTone(std::uint16_t hz)
{
    if (hz == 0 || !FSink)
        return;
    // 0 reads as no stamp, so a TToneStamp made with 0 sounds its tones now, even inside another.
    if (FStampNs)
        FSink->StartToneAt(hz, FStampNs);
    else
        FSink->StartTone(hz);
}

void TToneOutput::StopTone()
{
    if (!FSink)
        return;
    if (FStampNs)
        FSink->StopToneAt(FStampNs);
    else
        FSink->StopTone();
}

void TToneOutput::ExpectNotes(bool expected)
{
    if (FSink)
        FSink->ExpectNotes(expected);
}

void TToneOutput::SetAttended(bool attended)
{
    if (FSink)
        FSink->SetAttended(attended);
}

void TToneOutput::SetVoice(TVoiceKind voice)
{
    if (FSink)
        FSink->SetVoice(voice);
}

void TToneOutput::SetVolume(int percent)
{
    if (FSink)
        FSink->SetVolume(percent);
}

void TToneOutput::SetSoundFont(const std::string &path)
{
    if (FSink)
        FSink->SetSoundFont(path);
}

// Keeps the time it replaces, so stamps nest: 5 inside 3 takes the output from 0 to 3 to 5, then
// back to 3 and 0. They must end in reverse order, and before the output does.
TToneStamp::TToneStamp(TToneOutput &output, std::int64_t atNs)
    : FOutput(output)
    , FPrevious(std::exchange(output.FStampNs, atNs))
{
}

TToneStamp::~TToneStamp()
{
    FOutput.FStampNs = FPrevious;
}
