#include "scores/score_file_write.h"

#include "settings/file_content.h"

#include <climits>
#include <unistd.h>

QByteArray FollowLinks(QByteArray path)
{
    // As many as the system follows before it gives up with ELOOP; a loop
    // fails the read before any write.
    for (int hop = 0; hop < 40; ++hop) {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return path;
        target.truncate(n);
        // A relative link is relative to the folder it is in.
        if (!target.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            if (slash >= 0)
                target.prepend(path.left(slash + 1));
        }
        path = target;
    }
    return path;
}

QString ReplaceScoreFile(const QByteArray &path, QByteArrayView bytes)
{
    return ReplaceFileContent(FollowLinks(path), bytes);
}
