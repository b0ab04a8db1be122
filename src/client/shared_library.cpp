/*
 * Wraps dlopen and dlsym and keeps the first failure as text: after a failed open, lookups return
 * null and leave that first reason in place.
 */
#include "client/shared_library.h"

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(const char *soname)
    : FHandle(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    , FSoname(soname)
{
    if (!FHandle) {
        const char *why = dlerror();
        FError = why ? why : FSoname + ": cannot be opened";
    }
}

void *TSharedLibrary::Symbol(const char *name)
{
    if (!FHandle)
        return nullptr;
    void *address = dlsym(FHandle, name);
    if (!address && FError.empty())
        FError = FSoname + " has no " + name;
    return address;
}
