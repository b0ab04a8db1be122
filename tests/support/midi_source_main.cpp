// The tests' MIDI keyboard as a program, for the end-to-end tests and the
// benchmark:  midi_source NAME
// Each line on stdin is hex bytes, optionally followed by a frame offset;
// they go out as one event, and the answer is "sent NS" (the cycle's start
// on the graph's clock) or "missed". "quit" or the end of input ends it.
#include "midi_source.h"

#include <cstdio>
#include <iostream>
#include <sstream>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s NAME\n", argv[0]);
        return 2;
    }
    TMidiSource source(argv[1]);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        std::istringstream in(line);
        std::string hex;
        std::uint32_t offset = 0;
        in >> hex >> offset;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
        const std::int64_t ns = source.Send(bytes, offset);
        if (ns < 0)
            std::printf("missed\n");
        else
            std::printf("sent %lld\n", static_cast<long long>(ns));
        std::fflush(stdout);
    }
    return 0;
}
