// The library's type library, embedded in its own ELF section so that
// registration can load it from the library file on disk.
#include "portsetup/library_identity.h"

// Kept even though no code refers to it: only the file on disk is read.
[[gnu::used, gnu::section(".typelib")]] static const char kEmbeddedTypeLibrary[] =
    "TYPELIB 1\n"
    "libid=" CORVANTA_LIBID_TEXT "\n"
    "name=CorvantaLib\n"
    "helpstring=Corvanta 1.0 Type Library\n"
    "version=1.0\n"
    "lcid=409\n"
    "syskind=win32\n"
    "flags=0\n";
