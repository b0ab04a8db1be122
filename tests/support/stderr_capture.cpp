/*
 * Redirects file descriptor 2 itself to a temporary file, so that output bypassing stdio is caught
 * too; Release() restores the saved descriptor before it reads the file back.
 */
#include "stderr_capture.h"

#include <unistd.h>

TStderrCapture::TStderrCapture()
{
    std::fflush(stderr);
    FSaved = dup(2);
    FFile = std::tmpfile();
    dup2(fileno(FFile), 2);
}

TStderrCapture::~TStderrCapture() { Release(); }

QString TStderrCapture::Release()
{
    if (FSaved < 0)
        return FText;
    std::fflush(stderr);
    dup2(FSaved, 2);
    close(FSaved);
    // Marks the capture as released, so the destructor's call does nothing more.
    FSaved = -1;
    std::rewind(FFile);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, FFile)) > 0)
        FText += QString::fromLocal8Bit(buf, qsizetype(n));
    std::fclose(FFile);
    return FText;
}
