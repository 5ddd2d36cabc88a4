/* Corvanta: sets a caller-opened serial port to a fixed configuration.
 *
 * Public interface of libCorvanta.so for outside callers (C or C++). The
 * library exports exactly the six functions below, with C linkage; the four
 * Dll* entry points make it a self-registering in-process COM-style server
 * that serves no class. */
#ifndef CORVANTA_H
#define CORVANTA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* COM status code: negative values are failures. */
typedef int32_t CorvantaHResult;

/* A 128-bit class, interface or library identifier in the COM layout. */
typedef struct CorvantaGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} CorvantaGuid;

/* The standard COM status values the library returns. */
#define CORVANTA_S_OK ((CorvantaHResult)0)
#define CORVANTA_S_FALSE ((CorvantaHResult)1)
#define CORVANTA_E_UNEXPECTED ((CorvantaHResult)0x8000FFFFu)
#define CORVANTA_E_POINTER ((CorvantaHResult)0x80004003u)
#define CORVANTA_CLASS_E_CLASSNOTAVAILABLE ((CorvantaHResult)0x80040111u)
#define CORVANTA_TYPE_E_REGISTRYACCESS ((CorvantaHResult)0x8002801Cu)
#define CORVANTA_TYPE_E_CANTLOADLIBRARY ((CorvantaHResult)0x80029C4Au)

/* Results of ConfigurePortXX. */
#define CORVANTA_PORT_CONFIGURED 0u
#define CORVANTA_PORT_READ_FAILED 1u  /* the port state could not be read; nothing changed */
#define CORVANTA_PORT_WRITE_FAILED 2u /* the port refused the settings; it keeps its old ones */

/* S_OK when the module's lock count is 0, else S_FALSE. */
CorvantaHResult DllCanUnloadNow(void);

/* The library serves no class: E_POINTER for a null ppv, otherwise *ppv is set
 * to null and CLASS_E_CLASSNOTAVAILABLE is returned. rclsid and riid are never
 * read and may be null. */
CorvantaHResult DllGetClassObject(const CorvantaGuid* rclsid, const CorvantaGuid* riid, void** ppv);

/* Registers the library's type library in the per-user registry tree
 * ${XDG_DATA_HOME:-$HOME/.local/share}/corvanta-registry/. S_OK, or
 * TYPE_E_CANTLOADLIBRARY when no type library could be loaded, or
 * TYPE_E_REGISTRYACCESS when the tree cannot be written (then nothing is left
 * half-written). */
CorvantaHResult DllRegisterServer(void);

/* Removes what DllRegisterServer added and nothing else. Always S_OK. */
CorvantaHResult DllUnregisterServer(void);

/* Sets the open terminal descriptor `port` (which stays the caller's: it is
 * neither opened nor closed here) to 9600 baud, 8 data bits, no parity, one
 * stop bit, raw binary mode, no hardware or software flow control, DTR and
 * RTS lowered. The special characters keep their values. Returns one of the
 * CORVANTA_PORT_* codes. */
uint8_t ConfigurePortXX(int port);

/* (a * b) / 2: the product wraps in 32 bits, the quotient is truncated toward
 * zero. */
int32_t tstt(int32_t a, int32_t b);

#ifdef __cplusplus
}
#endif

#endif /* CORVANTA_H */
