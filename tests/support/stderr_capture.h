#pragma once

#include <QString>

#include <cstdio>

// Catches what this process writes to stderr meanwhile.
class TStderrCapture {
public:
    TStderrCapture();
    ~TStderrCapture();
    TStderrCapture(const TStderrCapture &) = delete;
    TStderrCapture &operator=(const TStderrCapture &) = delete;

    // Gives stderr back and returns what it caught; later calls return the same.
    QString Release();

private:
    int FSaved = -1;
    std::FILE *FFile = nullptr;
    QString FText;
};
