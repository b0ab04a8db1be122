/*
 * Picks the folder for the score files by comparing the settings file's folder with the
 * configuration folder, as text, without resolving links.
 */
#include "scores/score_folder.h"

namespace {

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    // The root keeps its slash: "/a.ini" gives "/", not an empty path.
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray WithoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

QByteArray ScoresFolder(const QByteArray &settingsPath, const QByteArray &userConfigDir,
                        const QByteArray &userDataDir)
{
    const QByteArray folder = FolderOf(settingsPath);
    if (settingsPath.isEmpty() || folder == WithoutTrailingSlashes(userConfigDir))
        return WithoutTrailingSlashes(userDataDir);
    return folder;
}
