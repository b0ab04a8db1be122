/*
 * Passes addresses to a replaceable handler, or to the desktop while that handler is empty.
 */
#include "about/url_opener.h"

#include <QDesktopServices>
#include <utility>

namespace {
// Built at first use, whatever the order of static initialisation.
TUrlOpener &OpenerSlot()
{
    static TUrlOpener opener;
    return opener;
}
} // namespace

TUrlOpener SetUrlOpener(TUrlOpener opener)
{
    return std::exchange(OpenerSlot(), std::move(opener));
}

bool OpenUrl(const QUrl &url)
{
    if (const auto &opener = OpenerSlot())
        return opener(url);
    return QDesktopServices::openUrl(url);
}
