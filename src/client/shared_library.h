#pragma once

#include <string>

// A shared library opened at run time, for a client library that only some
// sessions use: one not opened costs no loading, relocation or memory.
class TSharedLibrary {
public:
    explicit TSharedLibrary(const char *soname);
    TSharedLibrary(const TSharedLibrary &) = delete;
    TSharedLibrary &operator=(const TSharedLibrary &) = delete;
    // Left open: the library's threads and atexit handlers may outlive us.
    ~TSharedLibrary() = default;

    // Empty while the library is open and every function was found;
    // otherwise why not, naming the library or the first function missing.
    const std::string &Error() const { return FError; }

    // Puts the function NAME into SLOT; a missing one is the Error().
    template <typename TFunction>
    void Find(const char *name, TFunction &slot)
    {
        slot = reinterpret_cast<TFunction>(Symbol(name));
    }

private:
    void *Symbol(const char *name);

    void *FHandle = nullptr;
    std::string FSoname;
    std::string FError;
};
