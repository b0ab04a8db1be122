#pragma once

#include <QString>

#include <cstdio>
#include <unistd.h>

// Catches what this process writes to stderr meanwhile.
class TStderrCapture {
public:
    TStderrCapture()
    {
        std::fflush(stderr);
        FSaved = dup(2);
        FFile = std::tmpfile();
        dup2(fileno(FFile), 2);
    }
    ~TStderrCapture() { Release(); }
    QString Release()
    {
        if (FSaved < 0)
            return FText;
        std::fflush(stderr);
        dup2(FSaved, 2);
        close(FSaved);
        FSaved = -1;
        std::rewind(FFile);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, FFile)) > 0)
            FText += QString::fromLocal8Bit(buf, qsizetype(n));
        std::fclose(FFile);
        return FText;
    }

private:
    int FSaved = -1;
    std::FILE *FFile = nullptr;
    QString FText;
};
