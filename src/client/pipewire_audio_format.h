#pragma once

#include <spa/param/audio/raw-utils.h>
#include <spa/pod/builder.h>

#include <cstdint>

// The format every stream of ours offers: mono 32-bit float at `rate`,
// whatever the graph runs at; PipeWire converts on the way.
inline const spa_pod *MonoFloatFormat(spa_pod_builder &builder, std::uint32_t rate)
{
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = rate;
    info.channels = 1;
    info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    return spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info);
}
