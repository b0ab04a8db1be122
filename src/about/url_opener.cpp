#include "about/url_opener.h"

#include <QDesktopServices>
#include <utility>

namespace {
UrlOpener &openerSlot()
{
    static UrlOpener opener;
    return opener;
}
} // namespace

UrlOpener SetUrlOpener(UrlOpener opener)
{
    return std::exchange(openerSlot(), std::move(opener));
}

bool OpenUrl(const QUrl &url)
{
    if (const auto &opener = openerSlot())
        return opener(url);
    return QDesktopServices::openUrl(url);
}
