#pragma once
// The fixed serial configuration the library sets: 9600 baud, 8 data bits,
// no parity, one stop bit, raw binary mode, no hardware or software flow
// control, DTR and RTS lowered. The special characters (XON/XOFF and the
// others) and anything the configuration does not name keep their values.
#include <cstdint>
#include <termios.h>

namespace corvanta {

// The terminal calls the configuration makes, replaceable in tests.
struct TerminalCalls {
    int (*getAttributes)(int fd, termios* out);
    int (*setAttributes)(int fd, const termios* in);
    // Lowers the given TIOCM_* modem lines; -1 with errno set on failure.
    int (*lowerModemLines)(int fd, int lines);
};

TerminalCalls systemTerminalCalls();

// Rewrites a read terminal state into the fixed configuration.
void applyFixedConfiguration(termios& state);

// True when a state read back after writing `wanted` holds every setting the
// fixed configuration makes (a driver may quietly refuse some of them).
bool fixedConfigurationTaken(const termios& wanted, const termios& readBack);

// 0 configured; 1 the state could not be read (nothing changed); 2 the port
// did not take the configuration (its previous state is put back).
std::uint8_t configurePort(int fd, const TerminalCalls& calls);

} // namespace corvanta
