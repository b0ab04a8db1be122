/*
 * Points descriptor 2 at a temporary file until release(), which restores the old descriptor and
 * returns what was written.
 */
#pragma once

#include <QString>

#include <cstdio>
#include <unistd.h>

// Catches what this process writes to stderr meanwhile.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        saved = dup(2);
        file = std::tmpfile();
        dup2(fileno(file), 2);
    }
    ~StderrCapture() { release(); }
    QString release()
    {
        // A negative saved marks a finished release, so the destructor's second call does nothing.
        if (saved < 0)
            return text;
        // Flushed before the switch back, or buffered text would miss the file.
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
        std::rewind(file);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0)
            text += QString::fromLocal8Bit(buf, qsizetype(n));
        std::fclose(file);
        return text;
    }

private:
    int saved = -1;
    std::FILE *file = nullptr;
    QString text;
};
