#pragma once

#include <QIcon>
#include <QSize>

#include <initializer_list>

// A picture compiled into the program, as rendered at the build at each of
// the sizes given (icons/NAME-WxH.argb among the resources); a size that is
// not there is left out.
QIcon BundledIcon(const char *name, std::initializer_list<QSize> sizes);
