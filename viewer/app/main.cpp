// ENOB stream viewer: shows the sample stream of a producer running on the
// same machine; ends at once when no producer is there.
//
// ENOB_LINK_PREFIX, when set, is put in front of every name of the link's
// objects, so that a test or a benchmark runs a viewer and a producer of its
// own beside any other pair on the machine.
#include "viewer/app/enob_program.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* prefix = std::getenv("ENOB_LINK_PREFIX");
    if (prefix && std::strchr(prefix, '/')) {
        std::fprintf(stderr, "ENOB: ENOB_LINK_PREFIX may not contain '/'\n");
        return 2;
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return qm::viewer::RunEnobProgram(prefix ? qm::viewer::LinkNames::WithPrefix(prefix) : qm::viewer::LinkNames {});
}
